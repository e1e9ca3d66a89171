/*
 * Runs the real wake helper as a child process between a mocked polkit and a temporary folder that
 * takes the place of the clock's. The constructor brings them up in the order the helper depends
 * on them: bus and polkit, then the wakealarm file, then the process. The other methods work on
 * that state from outside, by a call to the mock or through the file.
 */
#include "WakeHelperBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>

#include "support/StopProcess.h"
#include "support/Wait.h"

namespace {
const QString kHelperName = QStringLiteral("org.velmora.WakeHelper");
}

WakeHelperBus::WakeHelperBus()
    : m_polkit({QStringLiteral("polkitd"), QStringLiteral("org.freedesktop.PolicyKit1"),
                QStringLiteral("/org/freedesktop/PolicyKit1/Authority")}) {
    if (!m_polkit.isReady()) {
        m_problem = m_polkit.problem();
        return;
    }
    setWakeAlarm("0\n");
    // Copied once the mock is up, so the helper inherits the environment as the mock left it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_WAKE_RTC_DIR"), m_rtc.path());
    m_helper.setProcessEnvironment(environment);
    m_helper.setProcessChannelMode(QProcess::MergedChannels);
    m_helper.start(QStringLiteral(VELMORA_WAKE_HELPER), {});
    // A started process may not own its name yet, so this polls for up to 15 seconds.
    if (!velmora::test::waitUntil(
            [&] { return bus().interface()->isServiceRegistered(kHelperName).value(); }, 15000)) {
        m_problem = QStringLiteral("the wake helper did not appear on the bus: ") + helperLog();
    }
}

WakeHelperBus::~WakeHelperBus() {
    stopHelper();
}

void WakeHelperBus::allow(bool allowed) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"),
        QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetAllowed"));
    // The list replaces the previous one; an empty list authorises nothing.
    call << (allowed ? QStringList{QStringLiteral("org.velmora.wakehelper.set-wake-time")}
                     : QStringList{});
    bus().call(call);
}

QByteArray WakeHelperBus::wakeAlarm() const {
    QFile file(m_rtc.filePath(QStringLiteral("wakealarm")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void WakeHelperBus::setWakeAlarm(const QByteArray& contents) const {
    QFile file(m_rtc.filePath(QStringLiteral("wakealarm")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(contents);
    }
}

void WakeHelperBus::stopHelper() {
    velmora::test::stopProcess(m_helper);
}

QString WakeHelperBus::helperLog() {
    // Reading drains the buffer: a second call returns only output that arrived since.
    return QString::fromLocal8Bit(m_helper.readAll());
}
