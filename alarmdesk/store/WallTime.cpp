/*
 * Keeps a moment as seconds counted from 1970 on the wall clock and converts it to and from
 * calendar parts, texts and QDateTime. Texts and QDateTime values are split into parts and go
 * through fromParts(), which checks them; fromParts() and addSecs() both end in fromSeconds(),
 * where the year range is enforced. Failure is an invalid moment, never an exception, and it
 * carries through further arithmetic.
 */
#include "alarmdesk/store/WallTime.h"

namespace {

constexpr qint64 kSecondsPerDay = 86400;
// Julian day number of 1970-01-01.
constexpr qint64 kEpochJulianDay = 2440588;

// Division in C++ rounds towards zero, which is wrong for moments before 1970. For -1 second, -1 /
// 86400 is 0, but this gives day -1, leaving second 86399 of that day, 23:59:59.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Reads exactly `count` decimal digits at `pos`; -1 when any is not a digit.
int readDigits(QStringView text, qsizetype pos, int count) {
    if (pos + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

WallTime WallTime::fromSeconds(qint64 seconds) {
    WallTime result;
    const qint64 day = floorDiv(seconds, kSecondsPerDay);
    const QDate date = QDate::fromJulianDay(day + kEpochJulianDay);
    // Catches sums that leave the supported years, so addSecs() past the end of 9999 gives an
    // invalid moment.
    if (!date.isValid() || date.year() < kFirstYear || date.year() > kLastYear) {
        return result;
    }
    result.m_seconds = seconds;
    result.m_valid = true;
    return result;
}

WallTime WallTime::fromParts(int year, int month, int day, int hour, int minute, int second) {
    if (year < kFirstYear || year > kLastYear || !QDate::isValid(year, month, day) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return {};
    }
    const qint64 julian = QDate(year, month, day).toJulianDay();
    return fromSeconds((julian - kEpochJulianDay) * kSecondsPerDay + hour * 3600 + minute * 60 +
                       second);
}

WallTime WallTime::fromDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid()) {
        return {};
    }
    // Milliseconds are dropped below, not rounded.
    const QDateTime local = dateTime.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

WallTime WallTime::fromText(QStringView text) {
    text = text.trimmed();
    const int year = readDigits(text, 0, 4);
    const int month = readDigits(text, 5, 2);
    const int day = readDigits(text, 8, 2);
    // A valid day means the text has at least 10 characters, so indexing 4 and 7 stays in range;
    // the tests before it stop the evaluation otherwise.
    if (year < 0 || month < 0 || day < 0 || text[4] != u'-' || text[7] != u'-') {
        return {};
    }
    if (text.size() == 10) {
        return fromParts(year, month, day, 0, 0, 0);
    }
    const int hour = readDigits(text, 11, 2);
    const int minute = readDigits(text, 14, 2);
    const int second = readDigits(text, 17, 2);
    // The length is tested first because the separators are indexed next. Trailing text such as a
    // fraction or zone makes the moment invalid.
    if (text.size() != 19 || (text[10] != u' ' && text[10] != u'T') || text[13] != u':' ||
        text[16] != u':' || hour < 0 || minute < 0 || second < 0) {
        return {};
    }
    return fromParts(year, month, day, hour, minute, second);
}

WallTime WallTime::zero() {
    return fromParts(1899, 12, 30, 0, 0, 0);
}

QDate WallTime::date() const {
    if (!m_valid) {
        return {};
    }
    return QDate::fromJulianDay(floorDiv(m_seconds, kSecondsPerDay) + kEpochJulianDay);
}

WallTime::Parts WallTime::parts() const {
    Parts p;
    if (!m_valid) {
        return p;
    }
    const qint64 day = floorDiv(m_seconds, kSecondsPerDay);
    const qint64 secondOfDay = m_seconds - day * kSecondsPerDay;
    // Also yields the weekday: 2440588 (1970-01-01) leaves 3 when divided by 7, and (3 + 7 + 1) %
    // 7 is 4, a Thursday.
    const qint64 julian = day + kEpochJulianDay;
    QDate::fromJulianDay(julian).getDate(&p.year, &p.month, &p.day);
    p.hour = int(secondOfDay / 3600);
    p.minute = int(secondOfDay / 60 % 60);
    p.second = int(secondOfDay % 60);
    // Julian day 0 was a Monday.
    p.weekday = int((julian % 7 + 7 + 1) % 7);
    return p;
}

WallTime WallTime::addSecs(qint64 seconds) const {
    if (!m_valid) {
        return {};
    }
    return fromSeconds(m_seconds + seconds);
}

qint64 WallTime::secsTo(const WallTime& other) const {
    // Equal moments give 0 as well, so a caller that must tell them apart checks isValid().
    if (!m_valid || !other.m_valid) {
        return 0;
    }
    return other.m_seconds - m_seconds;
}

QString WallTime::toText() const {
    if (!m_valid) {
        return {};
    }
    const Parts p = parts();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'))
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.second, 2, 10, QLatin1Char('0'));
}

QString WallTime::timeText() const {
    if (!m_valid) {
        return {};
    }
    const Parts p = parts();
    return QStringLiteral("%1:%2:%3")
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.second, 2, 10, QLatin1Char('0'));
}

QDateTime WallTime::toDateTime() const {
    if (!m_valid) {
        return {};
    }
    const Parts p = parts();
    // The result is in the system's local zone, so arithmetic on it follows daylight saving,
    // unlike addSecs().
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}
