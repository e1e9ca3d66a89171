/*
 * Splits the raw bytes of a calendar into physical lines, joins folded ones into logical lines and
 * hands each to a Checker, which keeps a stack of the BEGINs still waiting for their END. A
 * logical line is handed on once the next unfolded line, or the end of the data, shows that it is
 * complete. The first failure stops the walk and becomes the result. Otherwise finish(), which has
 * to run after the last take(), reports a component left open or a text without any VCALENDAR.
 */
#include "alarmdesk/ical/CalendarText.h"

#include <QList>

namespace velmora::ical {

namespace {

// A BEGIN still waiting for its END; the line number lets an error message point back to it.
struct Open {
    QByteArray name;
    int line = 0;
};

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
// beyond U+10FFFF, no sequence cut short.
bool isUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        // These bounds apply to the second byte alone, which is where overlong forms, surrogates
        // and values past U+10FFFF show. E0 80 80 fails because E0 needs at least A0 next, and ED
        // A0 80 (U+D800) fails because ED allows at most 9F.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test has to come first: it keeps p[1] and the loop below from reading past
        // the end when a sequence is cut short.
        if (end - p < length || p[1] < low || p[1] > high) {
            return false;
        }
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

// The component a BEGIN or END line names, upper-cased; empty for other lines.
QByteArray componentName(QByteArrayView line, QByteArrayView keyword) {
    // A bare "BEGIN:" with no name also gives an empty result, so take() treats it as an ordinary
    // content line.
    if (line.size() <= keyword.size() ||
        QByteArrayView(line.first(keyword.size())).compare(keyword, Qt::CaseInsensitive) != 0) {
        return {};
    }
    return line.sliced(keyword.size()).trimmed().toByteArray().toUpper();
}

class Checker {
public:
    // One unfolded line that began on physical line `number`; false stops.
    bool take(QByteArrayView line, int number) {
        if (line.trimmed().isEmpty()) {
            return true;
        }
        // Checked on the joined line, since a fold may split a multi-byte character between two
        // physical lines.
        if (!isUtf8(line)) {
            return fail(number, QStringLiteral("不是有效的 UTF-8 文本"));
        }
        // libical reads a text only up to its first NUL.
        if (line.contains('\0')) {
            return fail(number, QStringLiteral("含有 NUL 字符"));
        }
        if (const QByteArray name = componentName(line, "BEGIN:"); !name.isEmpty()) {
            // The name matters only at the top level; inside an open component any name is pushed.
            if (m_open.isEmpty()) {
                if (name != "VCALENDAR") {
                    return fail(number, QStringLiteral("最外层应当是 VCALENDAR，而不是 %1")
                                            .arg(QString::fromUtf8(name)));
                }
                ++m_calendars;
            }
            m_open.append({name, number});
            return true;
        }
        if (const QByteArray name = componentName(line, "END:"); !name.isEmpty()) {
            if (m_open.isEmpty()) {
                return fail(
                    number,
                    QStringLiteral("END:%1 之前没有对应的 BEGIN").arg(QString::fromUtf8(name)));
            }
            // Both names are upper-cased by componentName, so "begin:vevent" pairs with
            // "END:VEVENT".
            if (m_open.constLast().name != name) {
                return fail(number, QStringLiteral("END:%1 与第%2行的 BEGIN:%3 不配对")
                                        .arg(QString::fromUtf8(name))
                                        .arg(m_open.constLast().line)
                                        .arg(QString::fromUtf8(m_open.constLast().name)));
            }
            m_open.removeLast();
            return true;
        }
        if (m_open.isEmpty()) {
            return fail(number, QStringLiteral("内容不在任何 BEGIN/END 之内"));
        }
        return true;
    }

    QString finish() {
        if (!m_error.isEmpty()) {
            return m_error;
        }
        if (!m_open.isEmpty()) {
            return QStringLiteral("日历文件不完整：第%1行的 BEGIN:%2 没有结束")
                .arg(m_open.constLast().line)
                .arg(QString::fromUtf8(m_open.constLast().name));
        }
        if (m_calendars == 0) {
            return QStringLiteral("不是日历文件：没有 BEGIN:VCALENDAR");
        }
        return {};
    }

private:
    bool fail(int number, const QString& why) {
        m_error = QStringLiteral("日历文件第%1行有误：%2").arg(number).arg(why);
        return false;
    }

    QList<Open> m_open;
    int m_calendars = 0;
    QString m_error;
};

}  // namespace

QString checkCalendarText(const QByteArray& data) {
    QByteArrayView rest(data);
    // A byte order mark is allowed before the first line.
    if (rest.startsWith("\xEF\xBB\xBF")) {
        rest = rest.sliced(3);
    }
    Checker checker;
    QByteArray logical;
    // Zero means that no logical line is pending yet, so a blank-led first line starts a line of
    // its own instead of continuing one.
    int logicalStart = 0;
    int number = 0;
    bool going = true;
    while (going && !rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        ++number;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A line that starts with a blank continues the one before it.
        if (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t') && logicalStart > 0) {
            logical.append(line.sliced(1));
            continue;
        }
        if (logicalStart > 0) {
            going = checker.take(logical, logicalStart);
        }
        logical = line.toByteArray();
        logicalStart = number;
    }
    // The last line has no successor to trigger its check. After a failure it is skipped, as
    // another failing take() would overwrite the first error.
    if (going && logicalStart > 0) {
        checker.take(logical, logicalStart);
    }
    return checker.finish();
}

}  // namespace velmora::ical
