/*
 * Runs one manual time sync in a real dialog against a local UDP responder and saves a picture of
 * the result. The settings go to an ini file first, because the dialog is handed only its path.
 * The picture is taken after the sync reports success; any earlier failure returns false.
 */
#include "TimeSyncShot.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "../timesync/RecordingSetter.h"
#include "../timesync/UdpResponder.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/settings/CTimingDlg.h"
#include "shared/platform/IniFile.h"

bool saveTimeSyncShot(const QDir& out) {
    QTemporaryDir dir;
    // A server that says 2100-03-01 09:30:00.25 UTC; the clock is never set.
    UdpResponder server(UdpResponder::reply(2021598104u, 0x40000000u));
    const QString settings = dir.filePath(QStringLiteral("setting.ini"));
    velmora::platform::IniFile file(settings);
    const QString section = QStringLiteral("TIME_UPDATE");
    file.setValue(section, QStringLiteral("AUTO_CHECK"), QStringLiteral("1"));
    file.setValue(section, QStringLiteral("INTERVAL"), QStringLiteral("24"));
    file.setValue(section, QStringLiteral("LAST_TIME"), QStringLiteral("2100-03-01 08:00:00"));
    file.setValue(section, QStringLiteral("SERVER"), QStringLiteral("127.0.0.1"));
    file.setValue(section, QStringLiteral("PORT"), QString::number(server.port()));
    if (!file.save()) {
        return false;
    }
    // 17:30 is the server's 09:30 UTC in a UTC+8 zone. The options keep a plain pointer to this
    // clock, so it is declared before the dialog and outlives it.
    ManualClock clock(QDateTime(QDate(2100, 3, 1), QTime(17, 30)));
    CTimingDlg::Options options;
    options.settingsFile = settings;
    options.clock = &clock;
    options.setter = std::make_shared<RecordingSetter>();
    CTimingDlg dialog(options);
    bool synced = false;
    // Connected before StartSync so the signal cannot be missed. A failed sync leaves `synced`
    // false, and the wait below runs its full 5 seconds.
    QObject::connect(&dialog, &CTimingDlg::syncFinished, &dialog,
                     [&](bool, bool ok) { synced = ok; });
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
        return false;
    }
    dialog.StartSync(false);
    if (!QTest::qWaitFor([&] { return synced; }, 5000)) {
        return false;
    }
    QTest::qWait(200);
    return dialog.grab().save(out.filePath(QStringLiteral("alarmdesk-timesync.png")));
}
