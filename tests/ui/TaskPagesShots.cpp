/*
 * Fills a temporary database with nine sample tasks, opens the main window on it and saves a
 * picture with each of the first four tabs chosen. addSamples writes the rows through its own
 * ClockStore and closes it before the window opens the same folder through its options. NoActions
 * stands in for the real actions, so that a task falling due starts no program and powers nothing
 * off. A failed setup step ends the run with false, while a picture that can't be saved doesn't
 * stop the later ones.
 */
#include "TaskPagesShots.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/ui/main/CalarmdeskDlg.h"
#include "shared/controls/R360AroVuri.h"

namespace {

class NoActions final : public TaskActions {
public:
    void OpenProgram(const QString&) override {}
    void PowerOff(int) override {}
};

struct SampleTask {
    int clockType;
    int roundType;
    int state;
    const char16_t* name;
    const char* stop;
    const char16_t* extra;  // weekdays, or a program's path
};

bool addSamples(const QString& folder) {
    const SampleTask samples[] = {
        {1, 0, 0, u"起床", "2024-02-11 07:00:00", u""},
        {1, 2, 0, u"周会", "2024-02-12 09:30:00", u"1,"},
        {1, 1, 0, u"喝水", "2024-02-10 10:00:00", u""},
        {1, 0, 1, u"交房租", "2024-02-01 09:00:00", u""},
        {2, 1, 0, u"备份", "2024-02-10 21:00:00", u"/usr/bin/rsync"},
        {2, 0, 0, u"打开日报", "2024-02-12 08:45:00", u"C:\\Work\\日报.xlsx"},
        {4, 2, 0, u"下班关机", "2024-02-12 18:30:00", u"1,2,3,4,5,"},
        {4, 0, 0, u"夜间重启", "2024-02-11 03:00:00", u""},
        {5, 0, 0, u"英语考试", "2024-03-02 09:00:00", u""},
    };
    ClockStore store;
    if (!store.OpenDatabase(folder)) {
        return false;
    }
    QSqlQuery q(store.connection());
    q.prepare(
        QStringLiteral("insert into Clocks (clock_type, round_type, state, clock_name, addDate, "
                       "start_time, stop_date, round_days, appPath, poffType, warm_voice) "
                       "values (?, ?, ?, ?, '2024-02-08 20:15:00', '2024-02-08 20:15:00', ?, ?, "
                       "?, 1, '默认提示音')"));
    bool ok = true;
    for (const SampleTask& t : samples) {
        const QString extra = QString::fromUtf16(t.extra);
        // The values follow the order of the placeholders: kind, round, state, name, stop date,
        // round_days, appPath. Kind 2 has its extra text in appPath and a null round_days; the
        // other kinds have it the other way round.
        for (const QVariant& value :
             {QVariant(t.clockType), QVariant(t.roundType), QVariant(t.state),
              QVariant(QString::fromUtf16(t.name)), QVariant(QString::fromLatin1(t.stop)),
              QVariant(t.clockType == 2 ? QString() : extra),
              QVariant(t.clockType == 2 ? extra : QString())}) {
            q.addBindValue(value);
        }
        // exec() stands first, so that a failed row doesn't keep the later ones from being tried.
        ok = q.exec() && ok;
    }
    store.Close();
    return ok;
}

}  // namespace

bool saveTaskPageShots(const QDir& out) {
    QTemporaryDir data;
    if (!addSamples(data.path())) {
        return false;
    }
    // The samples with state 0 end after this moment, the nearest at 10:00 the same day; the one
    // with state 1 ended on 1 February.
    ManualClock clock(QDateTime(QDate(2024, 2, 10), QTime(8, 30, 15)));
    NoActions actions;
    CalarmdeskDlg::Options options;
    options.clock = &clock;
    options.dataFolder = data.path();
    options.actions = &actions;
    options.hotKeys = false;
    options.versionCheck = false;
    CalarmdeskDlg window(options);
    if (!window.OnInitDialog()) {
        return false;
    }
    window.FinishStartup();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    QTest::qWait(800);  // the panels give up on the closed port and show their own pages
    const char* names[] = {"home", "alarm", "program", "poweroff"};
    bool ok = true;
    for (int tab = 0; tab < 4; ++tab) {
        window.tab()->SetCurSel(tab);
        QTest::qWait(200);
        const QString file = QStringLiteral("alarmdesk-tab-%1.png").arg(QLatin1String(names[tab]));
        ok = window.grab().save(out.filePath(file)) && ok;
    }
    window.OnExit();
    return ok;
}
