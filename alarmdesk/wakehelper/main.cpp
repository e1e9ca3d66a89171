#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <cstdio>

#include "alarmdesk/wakehelper/RtcWakeAlarm.h"
#include "alarmdesk/wakehelper/WakeHelperService.h"

// The privileged half of waking the computer for an alarm, started by the
// system bus as root. The clock's folder comes from the environment only so
// that a test can start it against a folder of its own; the bus starts it
// with a clean environment.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray folder = qgetenv("VELMORA_WAKE_RTC_DIR");
    RtcWakeAlarm alarm(folder.isEmpty() ? QStringLiteral("/sys/class/rtc/rtc0")
                                        : QString::fromLocal8Bit(folder));
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "velmora-wake-helper: no system bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    WakeHelperService service(bus, alarm);
    if (!bus.registerObject(QLatin1String(WakeHelperService::kObjectPath), &service,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QLatin1String(WakeHelperService::kBusName))) {
        std::fprintf(stderr, "velmora-wake-helper: cannot own %s: %s\n",
                     WakeHelperService::kBusName, qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}
