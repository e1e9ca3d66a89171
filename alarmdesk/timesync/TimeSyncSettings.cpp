/*
 * Reads and writes the automatic sync's settings, opening the ini file anew on each call, so
 * nothing but the path is held in memory. Getters replace missing or unusable numbers with
 * defaults, while setters pass through write(), which loads the file, changes one key and saves
 * it.
 */
#include "alarmdesk/timesync/TimeSyncSettings.h"

#include <limits>

#include "alarmdesk/timesync/SyncSchedule.h"
#include "shared/platform/IniFile.h"

namespace velmora::timesync {

namespace {
const QString kSection = QStringLiteral("TIME_UPDATE");
const QString kAutoCheck = QStringLiteral("AUTO_CHECK");
const QString kInterval = QStringLiteral("INTERVAL");
const QString kLastTime = QStringLiteral("LAST_TIME");
const QString kServer = QStringLiteral("SERVER");
const QString kPort = QStringLiteral("PORT");
// A stored date-time has 19 characters.
constexpr int kLastTimeLength = 19;
}  // namespace

using velmora::platform::IniFile;
using velmora::platform::WriteResult;

TimeSyncSettings::TimeSyncSettings(QString path) : m_path(std::move(path)) {}

bool TimeSyncSettings::autoCheck() const {
    return IniFile(m_path).value(kSection, kAutoCheck) == QStringLiteral("1");
}

int TimeSyncSettings::interval() const {
    const IniFile file(m_path);
    return file.contains(kSection, kInterval) ? intervalOf(file.value(kSection, kInterval))
                                              : kDefaultInterval;
}

QString TimeSyncSettings::lastTimeText() const {
    // Anything after the seconds is cut off, since nextSyncAfter parses the exact format and would
    // reject a longer text.
    return IniFile(m_path).value(kSection, kLastTime).left(kLastTimeLength);
}

TimeServer TimeSyncSettings::server() const {
    const IniFile file(m_path);
    TimeServer server;
    const QString host = file.value(kSection, kServer);
    if (!host.isEmpty()) {
        server.host = host;
    }
    const int port = file.intValue(kSection, kPort, server.port);
    // A port outside 1 to 65535 leaves the default in place; without the check, 70000 would wrap
    // to 4464 in the cast.
    if (port > 0 && port <= std::numeric_limits<quint16>::max()) {
        server.port = quint16(port);
    }
    return server;
}

WriteResult TimeSyncSettings::setAutoCheck(bool on) const {
    return write(kAutoCheck, on ? QStringLiteral("1") : QStringLiteral("0"));
}

WriteResult TimeSyncSettings::setIntervalText(const QString& text) const {
    return write(kInterval, text);
}

WriteResult TimeSyncSettings::setLastTime(const QDateTime& moment) const {
    return write(kLastTime, timeText(moment));
}

int TimeSyncSettings::leadingNumber(const QString& text) {
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            break;
        }
        // Capping after each digit keeps a long run of digits from overflowing: "12345678901"
        // gives 2147483647, and "24h" stops at the letter with 24.
        value = qMin<qint64>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return int(value);
}

int TimeSyncSettings::intervalOf(const QString& text) {
    const int hours = leadingNumber(text);
    // "0", "abc" and an empty text all give 24; so does " 12", because the leading space ends the
    // number before it starts.
    return hours > 0 ? hours : kDefaultInterval;
}

WriteResult TimeSyncSettings::write(const QString& key, const QString& value) const {
    IniFile file(m_path);
    file.setValue(kSection, key, value);
    return file.save();
}

}  // namespace velmora::timesync
