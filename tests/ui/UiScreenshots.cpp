// Saves pictures of the alarm program's stand-alone windows with sample data:
//   alarmdesk_ui_shots OUT_FOLDER
// writes alarmdesk-missed.png and alarmdesk-calendar.png there.
#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/main/CWnlHDlg.h"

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
    QApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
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

    clock.set(QDateTime(QDate(2026, 2, 17), QTime(9, 0)));
    CWnlHDlg calendar(clock);
    ok = save(calendar, out.filePath(QStringLiteral("alarmdesk-calendar.png"))) && ok;
    return ok ? 0 : 1;
}
