#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// A local wall-clock moment in whole seconds, as the task rows store it
// ("yyyy-MM-dd HH:mm:ss"), or an invalid moment. Arithmetic works on the wall
// clock alone (no time zone, no daylight-saving jumps), the way the stored texts
// and the due-time rules read it. Cheap to copy and to take apart.
class WallTime final {
public:
    struct Parts {
        int year = -1;
        int month = -1;    // 1-12
        int day = -1;      // 1-31
        int hour = -1;     // 0-23
        int minute = -1;   // 0-59
        int second = -1;   // 0-59
        int weekday = -1;  // 0 = Sunday ... 6 = Saturday
    };

    WallTime() = default;  // invalid
    static WallTime fromParts(int year, int month, int day, int hour, int minute, int second);
    // Local date and time of `dateTime`; invalid for an invalid QDateTime.
    static WallTime fromDateTime(const QDateTime& dateTime);
    // Reads "yyyy-MM-dd HH:mm:ss" (also "yyyy-MM-dd" and a 'T' separator); any
    // other text gives an invalid moment.
    static WallTime fromText(QStringView text);
    // 1899-12-30 00:00:00, the zero of the stored date-times.
    static WallTime zero();

    bool isValid() const { return m_valid; }
    // Seconds since 1970-01-01 00:00:00 on the wall clock; 0 when invalid.
    qint64 seconds() const { return m_seconds; }
    // Every part -1 when invalid.
    Parts parts() const;
    QDate date() const;

    WallTime addSecs(qint64 seconds) const;
    // `other` minus this, in seconds; 0 when either is invalid.
    qint64 secsTo(const WallTime& other) const;

    // "yyyy-MM-dd HH:mm:ss"; empty when invalid.
    QString toText() const;
    // "HH:mm:ss"; empty when invalid.
    QString timeText() const;
    // The same local date and time as a QDateTime; invalid when invalid.
    QDateTime toDateTime() const;

    friend bool operator==(const WallTime&, const WallTime&) = default;
    friend bool operator<(const WallTime& a, const WallTime& b) {
        return a.m_valid == b.m_valid ? a.m_seconds < b.m_seconds : b.m_valid;
    }

private:
    // Years outside this range are not representable by the stored texts.
    static constexpr int kFirstYear = 100;
    static constexpr int kLastYear = 9999;

    static WallTime fromSeconds(qint64 seconds);

    qint64 m_seconds = 0;
    bool m_valid = false;
};
