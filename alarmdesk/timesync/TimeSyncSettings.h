#pragma once

#include <QDateTime>
#include <QString>

#include "alarmdesk/timesync/TimeQuery.h"
#include "shared/platform/AtomicFile.h"

namespace velmora::timesync {

// Section TIME_UPDATE of setting.ini: AUTO_CHECK, INTERVAL, LAST_TIME, and the
// time server (SERVER, PORT). Every read and write goes to the file, so that
// other windows' keys in the same file are kept.
class TimeSyncSettings final {
public:
    static constexpr int kDefaultInterval = 24;

    explicit TimeSyncSettings(QString path);

    const QString& path() const { return m_path; }

    // Exactly "1" turns the automatic sync on.
    bool autoCheck() const;
    // INTERVAL in hours (intervalOf); 24 when absent.
    int interval() const;
    // LAST_TIME as stored, at most 19 characters.
    QString lastTimeText() const;
    // The configured server; pool.ntp.org port 123 by default.
    TimeServer server() const;

    velmora::platform::WriteResult setAutoCheck(bool on) const;
    // Stored exactly as typed.
    velmora::platform::WriteResult setIntervalText(const QString& text) const;
    velmora::platform::WriteResult setLastTime(const QDateTime& moment) const;

    // The leading digits of `text`; 0 when there are none.
    static int leadingNumber(const QString& text);
    // The interval an INTERVAL text stands for: its leading digits, or the
    // default when they are 0 or missing (a sync every minute would only
    // burden the time server).
    static int intervalOf(const QString& text);

private:
    velmora::platform::WriteResult write(const QString& key, const QString& value) const;

    QString m_path;
};

}  // namespace velmora::timesync
