/*
 * Writes a wake time as decimal text to the clock's wakealarm file and hands any failure back as
 * text.
 */
#include "alarmdesk/wakehelper/RtcWakeAlarm.h"

#include <QDir>
#include <QFile>

RtcWakeAlarm::RtcWakeAlarm(QString folder)
    : m_filePath(QDir(folder).filePath(QStringLiteral("wakealarm"))) {}

QString RtcWakeAlarm::set(qint64 wakeTime) const {
    if (QString failed = write("0"); !failed.isEmpty()) {
        return failed;
    }
    // For 1700000000 the file receives "0\n", then "1700000000\n". If this second write fails, the
    // earlier alarm is already cleared.
    return wakeTime == 0 ? QString() : write(QByteArray::number(wakeTime));
}

QString RtcWakeAlarm::write(const QByteArray& value) const {
    // One write per open: sysfs takes the value of each write as a whole.
    QFile file(m_filePath);
    // Unbuffered, so a value the kernel rejects fails in write() and not later at close.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        file.write(value + '\n') != value.size() + 1) {
        return QStringLiteral("cannot write %1 to %2: %3")
            .arg(QString::fromLatin1(value), m_filePath, file.errorString());
    }
    return {};
}
