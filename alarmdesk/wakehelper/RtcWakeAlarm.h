#pragma once

#include <QString>
#include <QtGlobal>

// The wake alarm of a real-time clock: the `wakealarm` file of its sysfs
// folder (/sys/class/rtc/rtc0), holding the wake moment in epoch seconds.
class RtcWakeAlarm final {
public:
    explicit RtcWakeAlarm(QString folder);

    // Clears the alarm, then sets it to `wakeTime` unless that is 0 (the
    // kernel refuses a new time while one is set). Empty on success,
    // otherwise what failed.
    QString set(qint64 wakeTime) const;
    const QString& filePath() const { return m_filePath; }

private:
    QString write(const QByteArray& value) const;

    QString m_filePath;
};
