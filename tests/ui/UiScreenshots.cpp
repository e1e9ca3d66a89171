// Saves pictures of the alarm program's stand-alone windows with sample data:
//   alarmdesk_ui_shots OUT_FOLDER
// writes alarmdesk-missed.png, alarmdesk-alert.png, alarmdesk-calendar.png and
// the others there. Runs with private HOME and XDG folders, silent sound, the
// alert's web panel pointed at a closed local port, so it shows its built-in
// page, and a notification daemon of its own on a private session bus.
#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "EditorShots.h"
#include "SettingsShots.h"
#include "SleepShots.h"
#include "TaskEditorShots.h"
#include "TaskPagesShots.h"
#include "TimeSyncShot.h"
#include "TimerPagesShots.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/DesktopTaskActions.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/main/CWnlHDlg.h"
#include "platform/NotificationDaemonMock.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"

namespace {

void insertMissed(CClockManager& manager, int type, const QString& name, const QString& stop,
                  int powerOffType = 0) {
    QSqlQuery q(manager.store().connection());
    q.prepare(
        QStringLiteral("insert into Clocks (clock_type, round_type, state, clock_name, "
                       "start_time, stop_date, poffType) values (?, 0, 0, ?, ?, ?, ?)"));
    for (const QVariant& value :
         {QVariant(type), QVariant(name), QVariant(QStringLiteral("2024-02-01 00:00:00")),
          QVariant(stop), QVariant(powerOffType)}) {
        q.addBindValue(value);
    }
    q.exec();
}

// A one-time alarm with a text, due at `due`, added the way an editor's save
// adds it; its ID, or 0.
int addAlarm(CClockManager& manager, const QString& due) {
    QSqlQuery q(manager.store().connection());
    q.prepare(
        QStringLiteral("insert into Clocks (clock_type, round_type, state, clock_name, "
                       "clock_content, warm_voice, stop_date) values (1, 0, 0, ?, ?, ?, ?)"));
    for (const QString& value :
         {QStringLiteral("晨跑"),
          QStringLiteral("带上水壶和耳机，沿河边跑五公里，七点半前回家吃早饭。"),
          QStringLiteral("默认提示音"), due}) {
        q.addBindValue(value);
    }
    if (!q.exec()) {
        return 0;
    }
    const int id = q.lastInsertId().toInt();
    RecordSet row = manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
    return manager.ReloadById(row) != nullptr ? id : 0;
}

// Settings and data out of the user's folders; no sound; the maker's pages at
// a local port nothing listens on. Before the application object exists.
void isolate(const QTemporaryDir& home) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(name, home.path().toUtf8());
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
}

bool pointPagesAtClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    velmora::platform::IniFile profile(
        velmora::platform::userProfilePath(QString::fromLatin1(velmora::platform::kAlarmProgram)));
    profile.setValue(QStringLiteral("server"), QStringLiteral("site_root"),
                     QStringLiteral("http://127.0.0.1:%1").arg(port));
    return bool(profile.save());
}

bool save(QWidget& window, const QString& path) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    QTest::qWait(200);
    return window.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    isolate(home);
    QApplication app(argc, argv);
    if (argc < 2 || !pointPagesAtClosedPort()) {
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Before the first alert window: notifications go to this daemon only.
    const NotificationDaemonMock daemon;
    if (!daemon.isReady()) {
        qWarning("no notification daemon: %s", qPrintable(daemon.problem()));
        return 1;
    }
    QTemporaryDir data;
    ManualClock clock(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    CClockManager manager(clock);
    if (!manager.Open(data.path())) {
        return 1;
    }
    insertMissed(manager, 1, QStringLiteral("交季度报告"), QStringLiteral("2024-02-29 08:00:00"));
    insertMissed(manager, 5, QStringLiteral("英语考试"), QStringLiteral("2024-02-29 09:30:00"));
    insertMissed(manager, 4, QStringLiteral("下班关机"), QStringLiteral("2024-02-29 18:00:00"), 1);
    insertMissed(manager, 1, QStringLiteral("给妈妈打电话"), QStringLiteral("2024-02-29 20:00:00"));
    clock.set(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    manager.LoadClocks();

    auto* missed = new CLostTaskDlg(manager);
    missed->MarkRead(1);
    bool ok = save(*missed, out.filePath(QStringLiteral("alarmdesk-missed.png")));
    delete missed;

    DesktopTaskActions actions;
    const int alarm = addAlarm(manager, QStringLiteral("2024-03-01 10:00:00"));
    CShowWarmDlg* alert = alarm != 0 ? CShowWarmDlg::ShowFor(alarm, manager, actions) : nullptr;
    if (alert != nullptr) {
        QTest::qWait(800);  // the panel gives up on the closed port and shows its own page
        ok = save(*alert, out.filePath(QStringLiteral("alarmdesk-alert.png"))) && ok;
        delete alert;
    } else {
        ok = false;
    }

    ok = saveSleepShots(out, manager, clock, actions, daemon) && ok;

    clock.set(QDateTime(QDate(2026, 2, 17), QTime(9, 0)));
    CWnlHDlg calendar(clock);
    ok = save(calendar, out.filePath(QStringLiteral("alarmdesk-calendar.png"))) && ok;
    ok = saveEditorShots(out, manager) && ok;
    ok = saveTimeSyncShot(out) && ok;
    ok = saveSettingsShots(out, clock, save) && ok;
    ok = saveTaskEditorShots(manager, out) && ok;
    ok = saveTaskPageShots(out) && ok;
    ok = saveTimerPageShots(out) && ok;
    return ok ? 0 : 1;
}
