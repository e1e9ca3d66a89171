/*
 * Opens the alarm, run-program and power-off editors on a real task manager, works their controls
 * by number, presses OK and compares the database row, the message boxes and the scheduler's view
 * with what was entered. The fixture holds the clock at a set moment in 2024, so checks against
 * the present give the same answer on any day. Round-trip tests save, drop the editor, reload the
 * database file in a second manager and read the values back from a new editor. Recurrence pickers
 * run modally, so their answers are queued before the click that opens them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <functional>
#include <memory>

#include "alarmdesk/calendar/CCalendar.h"
#include "alarmdesk/engine/WakeScheduler.h"
#include "alarmdesk/ui/editors/CAlarmAddDlg.h"
#include "alarmdesk/ui/editors/CAppAddDlg.h"
#include "alarmdesk/ui/editors/CPowerOffAddDlg.h"
#include "alarmdesk/ui/editors/SoundChoice.h"
#include "engine/EngineFixture.h"
#include "shared/platform/IniFile.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/UnplayableFiles.h"
#include "support/Wait.h"

using velmora::test::waitUntil;
using Mode = TaskEditorOpener::Mode;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The editors' lunar lists cover the current year and the next thirteen; the
// clock of these tests stands in 2024.
constexpr int kListYear = 2025;

}  // namespace

// Editors on a manager with a hand-set clock and recorded message boxes.
class TaskEditorTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Set after the base fixture's own set-up. Tests that need a past or future moment count
        // from this one: 09:59:59 on the same day is past, 10:00:00 is not.
        clock.set(at("2024-06-01 10:00:00"));
    }

    template <class Dialog>
    std::unique_ptr<Dialog> open(Mode mode = Mode::Add, int id = -1) {
        return openOn<Dialog>(manager, mode, id);
    }

    template <class Dialog>
    static std::unique_ptr<Dialog> openOn(CClockManager& tasks, Mode mode, int id) {
        // The lists are filled some time after show(), so the dialog is handed over only when they
        // are ready. Tests may then select lunar entries straight away. A timeout is recorded as a
        // failure, but the dialog is returned all the same.
        auto dialog = std::make_unique<Dialog>(mode, id, tasks);
        dialog->show();
        EXPECT_TRUE(waitUntil([&] { return dialog->lunarListsFilled(); }));
        return dialog;
    }

    // Task `id` in modify mode, as a new start of the program finds it: on a
    // new manager that reads the database file again.
    template <class Dialog>
    std::unique_ptr<Dialog> reopen(int id) {
        // The first manager lets go of the database before the second one opens it. row() and
        // rowCount() read through the first manager's connection, so a test calls them before
        // this, not after. An editor still open on the old manager should be destroyed first as
        // well.
        manager.store().Close();
        // Kept in the fixture because the returned dialog is built on a reference to it. The
        // dialog is a local of the test and goes first. A second call replaces this manager, so a
        // dialog from an earlier call must be gone by then.
        reloaded = std::make_unique<CClockManager>(clock);
        if (!reloaded->Open(dir.path())) {
            return nullptr;
        }
        // Modify mode makes the editor load the task by its id, so what it shows has come from the
        // reloaded file.
        return openOn<Dialog>(*reloaded, Mode::Modify, id);
    }

    template <class T = QWidget>
    static T* control(const QWidget& dialog, int id) {
        T* found = dialog.findChild<T*>(QStringLiteral("id%1").arg(id));
        // The number in the message tells which control was not found; the pointer alone would
        // not.
        EXPECT_NE(found, nullptr) << "id" << id;
        return found;
    }

    static void setWhen(const QWidget& dialog, const QDate& date, const QTime& time) {
        control<QDateEdit>(dialog, 1015)->setDate(date);
        control<QTimeEdit>(dialog, 1013)->setTime(time);
    }

    // Picks an entry by its stored number, not by its text or position, so a lunar month is chosen
    // as 8 whatever its caption. If the list lacks the number, the assertion leaves this helper
    // with the selection unchanged, and the test goes on with the failure recorded.
    static void selectData(const QWidget& dialog, int id, int data) {
        QComboBox* list = control<QComboBox>(dialog, id);
        const int index = list->findData(data);
        ASSERT_GE(index, 0) << "id" << id << " has no " << data;
        list->setCurrentIndex(index);
    }

    // The row's columns, or an empty map.
    QVariantMap row(int id) {
        // Reads the table itself rather than the manager's tasks in memory, so a test sees what
        // was really written. An empty map covers both a failed query and an id without a row.
        QSqlQuery q(manager.store().connection());
        q.prepare(QStringLiteral("select * from Clocks where ID = ?"));
        q.addBindValue(id);
        QVariantMap columns;
        if (q.exec() && q.next()) {
            for (int i = 0; i < q.record().count(); ++i) {
                columns.insert(q.record().fieldName(i), q.value(i));
            }
        }
        return columns;
    }

    // Gives -1 when the query fails, so a database error cannot pass for the empty table that many
    // tests expect.
    int rowCount() {
        QSqlQuery q(manager.store().connection());
        return q.exec(QStringLiteral("select count(*) from Clocks")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }

    QStringList shownTexts() const {
        QStringList texts;
        for (const auto& request : messages.shown()) {
            texts << request.text;
        }
        return texts;
    }

    // A row filed as an active task, the way the program holds it.
    int addTask(const QVariantMap& columns) { return add(columns)->id(); }

    velmora::web::MessageBoxRecorder messages;
    // Empty until reopen() is called.
    std::unique_ptr<CClockManager> reloaded;
};

// ---- alarm editor ------------------------------------------------------------

TEST_F(TaskEditorTest, NewOneTimeAlarmIsWrittenAndScheduled) {
    auto dialog = open<CAlarmAddDlg>();
    EXPECT_EQ(dialog->windowTitle(), s("添加闹钟任务"));
    EXPECT_EQ(control<QComboBox>(*dialog, 1059)->currentText(), s("一分钟"));
    EXPECT_EQ(control<QComboBox>(*dialog, 1027)->currentText(), s("默认提示音"));
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1007)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1083)->isChecked());
    // The repeat summary and the lunar lists stay hidden for a one-time task on the Gregorian
    // calendar; only the date field shows.
    EXPECT_TRUE(control(*dialog, 1014)->isHidden());
    EXPECT_FALSE(control(*dialog, 1015)->isHidden());
    EXPECT_TRUE(control(*dialog, 1087)->isHidden());

    control<QComboBox>(*dialog, 1081)->setEditText(s("起床"));
    setWhen(*dialog, QDate(2024, 6, 2), QTime(7, 30, 0));
    // Entry 6 of the ring-length list has to reach the row as 900 seconds.
    control<QComboBox>(*dialog, 1059)->setCurrentIndex(6);
    control<QPlainTextEdit>(*dialog, 1022)->setPlainText(s("第一行\n第二行"));
    control<QPushButton>(*dialog, 1)->click();

    EXPECT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const int id = dialog->resultTaskId().value();
    const QVariantMap r = row(id);
    EXPECT_EQ(r.value(s("clock_type")).toInt(), 1);
    EXPECT_EQ(r.value(s("clock_name")).toString(), s("起床"));
    EXPECT_EQ(r.value(s("clock_content")).toString(), s("第一行\n第二行"));
    EXPECT_EQ(r.value(s("round_type")).toInt(), 0);
    // A one-time task keeps its full date and time here. Repeating tasks store just the time of
    // day on the fixed date 1899-12-30, as the weekly test further down shows.
    EXPECT_EQ(r.value(s("stop_date")).toString(), s("2024-06-02 07:30:00"));
    EXPECT_EQ(r.value(s("warm_voice")).toString(), s("默认提示音"));
    EXPECT_EQ(r.value(s("warm_sec")).toInt(), 900);
    EXPECT_EQ(r.value(s("bCalendarType")).toInt(), 0);
    EXPECT_EQ(r.value(s("state")).toInt(), 0);
    // The scheduler's next pass finds it.
    EXPECT_EQ(manager.DueTaskIds(at("2024-06-02 07:30:00")), QList<int>{id});
}

// "到时唤醒电脑": a new alarm takes the settings' default, the mark is
// stored with the task and shown again, and the editor says why waking
// cannot work (here: no bus, so no helper).
TEST_F(TaskEditorTest, TheWakeOptionIsStoredAndExplained) {
    const QString settings = dir.filePath(QStringLiteral("setting.ini"));
    // The socket path lies in the temporary folder and nothing listens there, so the connection
    // fails the same way on machines with and without a wake service.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")),
        QStringLiteral("no-system-bus"));
    const WakeScheduler wake(manager, velmora::platform::WakeHelperClient(nowhere), settings);
    const auto wakeBox = [](const QWidget& dialog) {
        return dialog.findChild<QCheckBox*>(QStringLiteral("wakeComputer"));
    };
    // Returns 0 when nothing was saved, which then cannot match a real task in the set comparisons
    // below.
    const auto saveAlarm = [&](CAlarmAddDlg& dialog) {
        control<QComboBox>(dialog, 1081)->setEditText(s("起床"));
        setWhen(dialog, QDate(2024, 6, 2), QTime(7, 30, 0));
        control<QPushButton>(dialog, 1)->click();
        EXPECT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
        return dialog.resultTaskId().value_or(0);
    };

    int unmarked = 0;
    {
        auto dialog = open<CAlarmAddDlg>();
        dialog->setWakeScheduler(wake);
        EXPECT_FALSE(wakeBox(*dialog)->isChecked());
        const auto* problem = dialog->findChild<QLabel*>(QStringLiteral("wakeProblem"));
        EXPECT_FALSE(problem->isHidden());
        EXPECT_EQ(problem->text(), s("无法唤醒电脑：没有安装唤醒服务"));
        unmarked = saveAlarm(*dialog);
    }
    // The first alarm was saved before this default exists, the second after it. The same
    // scheduler object is used for both, so the new setting has to be noticed without building
    // another one.
    velmora::platform::IniFile defaults(settings);
    defaults.setValue(QStringLiteral("alarmdesk"), QStringLiteral("wake_new_alarms"), 1);
    ASSERT_TRUE(defaults.save());
    int marked = 0;
    {
        auto dialog = open<CAlarmAddDlg>();
        dialog->setWakeScheduler(wake);
        EXPECT_TRUE(wakeBox(*dialog)->isChecked());
        marked = saveAlarm(*dialog);
    }
    // Only the second id is expected: turning the default on does not mark alarms that are already
    // stored.
    EXPECT_EQ(manager.store().ReadWakingTasks(), QSet<int>{marked});

    for (const int id : {unmarked, marked}) {
        auto dialog = open<CAlarmAddDlg>(Mode::Modify, id);
        dialog->setWakeScheduler(wake);
        EXPECT_EQ(wakeBox(*dialog)->isChecked(), id == marked) << id;
        // Swaps the two marks: the unmarked alarm gains one and the marked alarm loses it. Both
        // directions of the change are thus written in modify mode, and the final set holds just
        // the first id.
        wakeBox(*dialog)->setChecked(id == unmarked);
        control<QPushButton>(*dialog, 1)->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
    }
    EXPECT_EQ(manager.store().ReadWakingTasks(), QSet<int>{unmarked});
    // Named connections are kept for the whole process, so the name is given back for later use.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-system-bus"));
}

TEST_F(TaskEditorTest, EmptyTitleIsRefused) {
    auto dialog = open<CAlarmAddDlg>();
    control<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(shownTexts(), QStringList{s("请填写任务标题")});
    EXPECT_EQ(rowCount(), 0);
    // A refusal leaves the editor open, so the user can add the title and press OK again.
    EXPECT_TRUE(dialog->isVisible());
}

// A one-time moment may be the current second, never an earlier one.
struct MomentCase {
    int offsetSeconds;
    bool accepted;
};
void PrintTo(const MomentCase& c, std::ostream* os) {
    *os << "now" << (c.offsetSeconds < 0 ? "" : "+") << c.offsetSeconds << "s";
}
class OneTimeMomentTest : public TaskEditorTest,
                          public ::testing::WithParamInterface<MomentCase> {};

TEST_P(OneTimeMomentTest, PastMomentsAreRefused) {
    auto dialog = open<CAlarmAddDlg>();
    control<QComboBox>(*dialog, 1081)->setEditText(s("会议"));
    // Counted from the test clock, so the offset is exact to the second however long the editor
    // takes to open.
    const QDateTime when = clock.now().addSecs(GetParam().offsetSeconds);
    setWhen(*dialog, when.date(), when.time());
    control<QPushButton>(*dialog, 1)->click();
    if (GetParam().accepted) {
        EXPECT_TRUE(messages.shown().isEmpty());
        EXPECT_EQ(rowCount(), 1);
        // The saved task must also be known to the manager, not just stand in the table.
        EXPECT_NE(manager.FindById(dialog->resultTaskId().value()), nullptr);
    } else {
        EXPECT_EQ(shownTexts(), QStringList{s("时间不能早于当前!")});
        EXPECT_EQ(rowCount(), 0);
    }
}
// With the clock at 10:00:00, offset 0 is the current second and is taken, while -1 gives 09:59:59
// and is refused. -86400 is the same time of day on 31 May: a check that looked at the time alone
// would let it through.
INSTANTIATE_TEST_SUITE_P(Boundary, OneTimeMomentTest,
                         ::testing::Values(MomentCase{0, true}, MomentCase{-1, false},
                                           MomentCase{-86400, false}, MomentCase{1, true}));

TEST_F(TaskEditorTest, LunarNewYearIsWrittenAsItsGregorianDay) {
    auto dialog = open<CAlarmAddDlg>();
    control<QComboBox>(*dialog, 1081)->setEditText(s("拜年"));
    control<QTimeEdit>(*dialog, 1013)->setTime(QTime(8, 0, 0));
    control<QRadioButton>(*dialog, 1084)->click();
    EXPECT_TRUE(control(*dialog, 1015)->isHidden());
    EXPECT_FALSE(control(*dialog, 1087)->isHidden());
    // Day 1 of month 1 in lunar 2025 fell on 29 January 2025, which is the date expected in
    // stop_date. The calendar column records that the date was picked as a lunar one, since the
    // stored day no longer shows it.
    selectData(*dialog, 1087, kListYear);
    selectData(*dialog, 1088, 1);
    selectData(*dialog, 1089, 1);
    control<QPushButton>(*dialog, 1)->click();

    ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    const QVariantMap r = row(dialog->resultTaskId().value());
    EXPECT_EQ(r.value(s("stop_date")).toString(), s("2025-01-29 08:00:00"));
    EXPECT_EQ(r.value(s("bCalendarType")).toInt(), 1);
}

TEST_F(TaskEditorTest, SwitchingCalendarsCarriesTheDateOver) {
    auto dialog = open<CAlarmAddDlg>();
    // The date lies before the test clock, which does not matter here: nothing is saved, so the
    // check for past moments does not run.
    control<QDateEdit>(*dialog, 1015)->setDate(QDate(2024, 2, 10));  // lunar 2024 正月初一
    control<QRadioButton>(*dialog, 1084)->click();
    EXPECT_EQ(control<QComboBox>(*dialog, 1087)->currentData().toInt(), 2024);
    EXPECT_EQ(control<QComboBox>(*dialog, 1088)->currentText(), s("正月"));
    EXPECT_EQ(control<QComboBox>(*dialog, 1089)->currentText(), s("初一"));

    // Lunar day 1 is 10 February, so day 5 is four days later, 14 February. Going back to the
    // Gregorian side has to convert the lunar selection, not bring back the date set before.
    selectData(*dialog, 1089, 5);
    control<QRadioButton>(*dialog, 1083)->click();
    EXPECT_FALSE(control(*dialog, 1015)->isHidden());
    EXPECT_EQ(control<QDateEdit>(*dialog, 1015)->date(), QDate(2024, 2, 14));
}

// The first lunar month of `year` with `days` days.
int monthWithDays(int year, int days) {
    for (int month = 1; month <= 12; ++month) {
        // Only the low 16 bits of the result are compared with the day count. Returns 0 when no
        // month of the year has that length, and the caller checks for it.
        if (int(CCalendar::LunarMonthDays(year, month) & 0xFFFF) == days) {
            return month;
        }
    }
    return 0;
}

TEST_F(TaskEditorTest, A29DayMonthDropsDay30) {
    const int longMonth = monthWithDays(kListYear, 30);
    const int shortMonth = monthWithDays(kListYear, 29);
    ASSERT_TRUE(longMonth != 0 && shortMonth != 0);
    auto dialog = open<CAlarmAddDlg>();
    control<QRadioButton>(*dialog, 1084)->click();
    selectData(*dialog, 1087, kListYear);
    selectData(*dialog, 1088, longMonth);
    // Day 30 is selected while the long month is showing. The switch to the short month must then
    // shorten the list and move the selection to its last day, instead of leaving it on an entry
    // that is gone.
    selectData(*dialog, 1089, 30);
    QComboBox* days = control<QComboBox>(*dialog, 1089);

    selectData(*dialog, 1088, shortMonth);
    EXPECT_EQ(days->count(), 29);
    EXPECT_EQ(days->currentText(), s("廿九"));
    selectData(*dialog, 1088, longMonth);
    EXPECT_EQ(days->count(), 30);
    // Index 29 is the thirtieth entry, so day 30 is back after the return to the long month.
    EXPECT_EQ(days->itemText(29), s("三十"));
}

TEST_F(TaskEditorTest, LunarDateThatCannotBeSavedIsRefused) {
    // Day 30 chosen in a 30-day month, then a year in which that month is short.
    int month = 0;
    int shortYear = 0;
    for (int m = 1; m <= 12 && month == 0; ++m) {
        // Looks at 2026 to 2035, which lie inside the range of the year list. Month is still 0
        // until a pair is found, and setting it ends the outer loop too.
        for (int y = kListYear + 1; y <= kListYear + 10; ++y) {
            // Wants a month with 30 days in 2025 and 29 in the later year. Years that repeat this
            // very month as a leap month are passed over, so the month number stands for a single
            // month there.
            if ((CCalendar::LunarMonthDays(kListYear, m) & 0xFFFF) == 30 &&
                (CCalendar::LunarMonthDays(y, m) & 0xFFFF) == 29 && CCalendar::LeapMonth(y) != m) {
                month = m;
                shortYear = y;
                break;
            }
        }
    }
    ASSERT_NE(month, 0);
    auto dialog = open<CAlarmAddDlg>();
    control<QComboBox>(*dialog, 1081)->setEditText(s("月末"));
    control<QRadioButton>(*dialog, 1084)->click();
    selectData(*dialog, 1087, kListYear);
    selectData(*dialog, 1088, month);
    selectData(*dialog, 1089, 30);
    // The year has to change last. Choosing the month last would cut the day list to 29, as the
    // test above shows, and the impossible date could not be built. This way the check on save is
    // what has to catch it.
    selectData(*dialog, 1087, shortYear);
    control<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(shownTexts(), QStringList{s("所选农历日期不存在，请重新选择")});
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(TaskEditorTest, LunarListsWithoutSelectionAreRefused) {
    // 农历 chosen before the lists are filled: nothing is selected in them.
    CAlarmAddDlg dialog(Mode::Add, -1, manager);
    dialog.show();
    control<QComboBox>(dialog, 1081)->setEditText(s("快"));
    control<QRadioButton>(dialog, 1084)->click();
    control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(shownTexts(), QStringList{s("请选择农历的年、月、日")});
    EXPECT_EQ(rowCount(), 0);
}

// Restore makes the row pending again; modify leaves `state` alone.
struct StateCase {
    Mode mode;
    int expectedState;
};
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << (c.mode == Mode::Restore ? "restore" : "modify");
}
class SaveStateTest : public TaskEditorTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SaveStateTest, OnlyRestoreWritesState) {
    // A daily task stored as pending. Its stop_date carries the time 09:00 on the fixed date that
    // repeating tasks use.
    const int id = addTask({{s("clock_type"), 1},
                            {s("round_type"), 1},
                            {s("state"), 0},
                            {s("clock_name"), s("喝水")},
                            {s("stop_date"), s("1899-12-30 09:00:00")}});
    // The row is done (state 1) while its task is still in the active list.
    QSqlQuery(manager.store().connection())
        .exec(QStringLiteral("update Clocks set state = 1 where ID = %1").arg(id));
    auto dialog = open<CAlarmAddDlg>(GetParam().mode, id);
    EXPECT_EQ(dialog->windowTitle(),
              GetParam().mode == Mode::Restore ? s("还原闹钟任务") : s("修改闹钟任务"));
    EXPECT_EQ(control<QComboBox>(*dialog, 1081)->currentText(), s("喝水"));
    control<QPushButton>(*dialog, 1)->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(dialog->resultTaskId().value(), id);
    EXPECT_EQ(row(id).value(s("state")).toInt(), GetParam().expectedState);
    // The save updates the existing row and the existing active task; neither gets a second copy.
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(manager.ActiveTasks().size(), 1u);
}
// Modify expects the 1 that the SQL update put there, untouched. Restore expects 0, which it has
// to write itself.
INSTANTIATE_TEST_SUITE_P(Modes, SaveStateTest,
                         ::testing::Values(StateCase{Mode::Modify, 1},
                                           StateCase{Mode::Restore, 0}));

// A task that cannot be found leaves the dialog open with a new task's
// defaults; only restore says why.
TEST_F(TaskEditorTest, MissingTaskOpensWithDefaults) {
    // No task has the id 4711, as the table is empty. Modify mode opens without a message, restore
    // mode shows one, and both then have to show the controls of a new one-time Gregorian task.
    for (const auto& [mode, shown] :
         {std::pair{Mode::Modify, QStringList()},
          std::pair{Mode::Restore, QStringList{s("任务不存在或已删除!")}}}) {
        messages.clear();
        auto dialog = open<CAlarmAddDlg>(mode, 4711);
        EXPECT_EQ(shownTexts(), shown);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(control<QRadioButton>(*dialog, 1007)->isChecked());
        EXPECT_TRUE(control<QRadioButton>(*dialog, 1083)->isChecked());
        EXPECT_FALSE(control(*dialog, 1015)->isHidden());
        EXPECT_TRUE(control(*dialog, 1014)->isHidden());
    }
}

TEST_F(TaskEditorTest, YearlyToDailyKeepsTheYearlyColumns) {
    const int id = addTask({{s("clock_type"), 1},
                            {s("round_type"), 4},
                            {s("state"), 0},
                            {s("clock_name"), s("生日")},
                            {s("every_month"), 5},
                            {s("every_day"), 1},
                            {s("bCalendarType"), 1},
                            {s("stop_date"), s("1899-12-30 06:45:00")}});
    auto dialog = open<CAlarmAddDlg>(Mode::Modify, id);
    // The loaded task has calendar type 1, month 5 and day 1, which the label turns into the lunar
    // prefix and the date.
    EXPECT_EQ(control<QLabel>(*dialog, 1014)->text(), s("[农历]每年5月1日"));
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1011)->isChecked());
    EXPECT_EQ(control<QTimeEdit>(*dialog, 1013)->time(), QTime(6, 45, 0));

    // Daily needs no further details, so no picker opens and the label changes at once.
    control<QRadioButton>(*dialog, 1008)->click();
    EXPECT_EQ(control<QLabel>(*dialog, 1014)->text(), s("每天"));
    control<QPushButton>(*dialog, 1)->click();
    const QVariantMap r = row(id);
    EXPECT_EQ(r.value(s("round_type")).toInt(), 1);
    // Changing the repeat type writes only the new type. Month 5 and day 1 stay in the row
    // although a daily task does not use them, and the time is kept as well.
    EXPECT_EQ(r.value(s("every_month")).toInt(), 5);
    EXPECT_EQ(r.value(s("every_day")).toInt(), 1);
    EXPECT_EQ(r.value(s("stop_date")).toString(), s("1899-12-30 06:45:00"));
}

TEST_F(TaskEditorTest, UnknownRingLengthOpensAsOneMinute) {
    const int id = addTask({{s("clock_type"), 1},
                            {s("round_type"), 1},
                            {s("state"), 0},
                            {s("clock_name"), s("x")},
                            {s("warm_sec"), 45},
                            {s("stop_date"), s("1899-12-30 09:00:00")}});
    auto dialog = open<CAlarmAddDlg>(Mode::Modify, id);
    // The list has no entry for 45 seconds, so the editor falls back to one minute. Saving then
    // writes 60: opening and confirming such a task changes its row, even if the user touched
    // nothing.
    EXPECT_EQ(control<QComboBox>(*dialog, 1059)->currentText(), s("一分钟"));
    control<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(row(id).value(s("warm_sec")).toInt(), 60);
}

TEST_F(TaskEditorTest, IntervalBelowOneMinuteIsNeverSaved) {
    const int id = addTask({{s("clock_type"), 1},
                            {s("round_type"), 5},
                            {s("state"), 0},
                            {s("clock_name"), s("x")},
                            {s("start_time"), s("2024-06-01 08:00:00")},
                            {s("interval_Miniter"), 0}});
    // The stored interval is 0 minutes, a value the editor refuses to save. It still has to load
    // and describe such a row.
    auto dialog = open<CAlarmAddDlg>(Mode::Modify, id);
    EXPECT_EQ(control<QLabel>(*dialog, 1014)->text(),
              s("起始时间：2024-06-01 08:00:00 间隔0天0小时0分钟"));
    // The start moment in the label already includes the time of day, so the separate time field
    // is hidden for intervals.
    EXPECT_TRUE(control(*dialog, 1013)->isHidden());
    control<QComboBox>(*dialog, 1081)->setEditText(s("改了"));
    control<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(shownTexts(), QStringList{s("间隔时间不能小于1分钟!")});
    // The title was changed before the refused save, so the old one still in the row shows that
    // nothing was written, not merely that the interval was left out.
    EXPECT_EQ(row(id).value(s("clock_name")).toString(), s("x"));
}

TEST_F(TaskEditorTest, SoundFilesAreListedAsChosen) {
    const int id = addTask({{s("clock_type"), 1},
                            {s("round_type"), 1},
                            {s("state"), 0},
                            {s("clock_name"), s("x")},
                            {s("warm_voice"), s("/music/起床.mp3")},
                            {s("stop_date"), s("1899-12-30 09:00:00")}});
    auto dialog = open<CAlarmAddDlg>(Mode::Modify, id);
    QComboBox* sounds = control<QComboBox>(*dialog, 1027);
    // One entry is the built-in sound, the other the file stored with this task.
    EXPECT_EQ(sounds->count(), 2);
    EXPECT_EQ(sounds->currentText(), s("/music/起床.mp3"));

    dialog->setFileChooser([] { return std::optional<QString>(s("/music/b.wav")); });
    control<QPushButton>(*dialog, 1028)->click();
    // Choosing the same file twice adds it twice: two entries, then four, with the last one
    // selected. The list does not look for duplicates.
    control<QPushButton>(*dialog, 1028)->click();
    EXPECT_EQ(sounds->count(), 4);
    EXPECT_EQ(sounds->itemText(3), s("/music/b.wav"));
    EXPECT_EQ(sounds->currentIndex(), 3);
    // An empty optional stands for a cancelled chooser. It adds nothing and leaves the selection,
    // so the save below still stores b.wav.
    dialog->setFileChooser([] { return std::optional<QString>(); });
    control<QPushButton>(*dialog, 1028)->click();
    EXPECT_EQ(sounds->count(), 4);

    control<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(row(id).value(s("warm_voice")).toString(), s("/music/b.wav"));
}

TEST_F(TaskEditorTest, PreviewPlaysUntilStoppedOrTheSoundChanges) {
    auto dialog = open<CAlarmAddDlg>();
    const auto* choice = dialog->findChild<SoundChoice*>();
    ASSERT_NE(choice, nullptr);
    QPushButton* preview = control<QPushButton>(*dialog, 1029);
    // The sound loads off the window's thread; the button follows once it sounds.
    preview->click();
    ASSERT_TRUE(waitUntil([&] { return preview->text() == s("停止"); }));
    // Stopping takes effect at once, so no wait is needed here, unlike for the start.
    preview->click();
    EXPECT_EQ(preview->text(), s("试听"));
    EXPECT_FALSE(choice->isPreviewing());

    preview->click();
    ASSERT_TRUE(waitUntil([&] { return preview->text() == s("停止"); }));
    // The second preview is ended by picking another sound rather than by the button. The new file
    // does not exist, which makes no difference: the change of sound alone has to stop the
    // playback.
    dialog->setFileChooser([] { return std::optional<QString>(s("/nowhere/none.wav")); });
    control<QPushButton>(*dialog, 1028)->click();
    EXPECT_EQ(preview->text(), s("试听"));
    EXPECT_FALSE(choice->isPreviewing());
    // Files that cannot be played (a pipe among them) leave the button as it is.
    QTemporaryDir files;
    const QString pipe = files.filePath(s("pipe.wav"));
    // Opening a named pipe for reading normally blocks until something opens it for writing, and
    // nothing does here. A preview that simply opened the file would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& file : {s("/nowhere/none.wav"), pipe}) {
        // The path is captured by value, so the chooser stored in the dialog has its own copy
        // after this pass of the loop.
        dialog->setFileChooser([file] { return std::optional<QString>(file); });
        control<QPushButton>(*dialog, 1028)->click();
        preview->click();
        // A failed preview also ends off the window's thread, so its end is waited for.
        EXPECT_TRUE(waitUntil([&] { return !choice->isPreviewing(); })) << file.toStdString();
        EXPECT_EQ(preview->text(), s("试听"));
    }
}

// A sound that is no regular file under the cap is refused on save, by the
// alarm editor and by the power-off editor that warns first: the editor
// stays open with what was typed, nothing is written. A missing file is
// taken (the built-in sound rings instead).
TEST_F(TaskEditorTest, ASoundThatIsNoRegularFileUnderTheCapIsRefused) {
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    for (const velmora::test::Unplayable& file : velmora::test::unplayableFiles(files.path())) {
        // Names the kind of file in a failure message, since one body checks them in turn.
        SCOPED_TRACE(file.what);
        messages.clear();
        auto alarm = open<CAlarmAddDlg>();
        control<QComboBox>(*alarm, 1081)->setEditText(s("起床"));
        alarm->setFileChooser([&] { return std::optional<QString>(file.path); });
        control<QPushButton>(*alarm, 1028)->click();
        control<QPushButton>(*alarm, 1)->click();
        ASSERT_EQ(messages.shown().size(), 1);
        // Only the file named big.wav is refused for its size; the others are refused because of
        // what they are. In both cases the message ends with the path.
        EXPECT_TRUE(messages.shown()[0].text.startsWith(file.path.endsWith(u"big.wav")
                                                            ? s("提示音文件太大（不能超过 64 MB）")
                                                            : s("提示音不是普通的声音文件")))
            << messages.shown()[0].text.toStdString();
        EXPECT_TRUE(messages.shown()[0].text.endsWith(file.path));
        EXPECT_TRUE(alarm->isVisible());
        // No id means no task was created. The typed title and the chosen path stay, and the focus
        // goes to the sound list, where the user has to choose again.
        EXPECT_FALSE(alarm->resultTaskId());
        EXPECT_EQ(control<QComboBox>(*alarm, 1081)->currentText(), s("起床"));
        EXPECT_EQ(control<QComboBox>(*alarm, 1027)->currentText(), file.path);
        EXPECT_EQ(QApplication::focusWidget(), control(*alarm, 1027));
    }
    messages.clear();
    auto powerOff = open<CPowerOffAddDlg>();
    control<QLineEdit>(*powerOff, 1006)->setText(s("下班关机"));
    setWhen(*powerOff, QDate(2024, 6, 1), QTime(18, 0, 0));
    // /dev/zero exists and can be read without end, so a check for existence or readability would
    // accept it. The power-off editor warns by default, which is why its sound is checked at all.
    powerOff->setFileChooser([] { return std::optional<QString>(s("/dev/zero")); });
    control<QPushButton>(*powerOff, 1028)->click();
    control<QPushButton>(*powerOff, 1)->click();
    EXPECT_EQ(shownTexts(), QStringList{s("提示音不是普通的声音文件，请重新选择：/dev/zero")});
    EXPECT_FALSE(powerOff->resultTaskId());
    // Covers the alarm attempts in the loop as well, since they used the same database.
    EXPECT_EQ(rowCount(), 0);

    messages.clear();
    auto missing = open<CAlarmAddDlg>();
    control<QComboBox>(*missing, 1081)->setEditText(s("起床"));
    // The file is never created. Its path is accepted without a message, and a task id is
    // returned.
    missing->setFileChooser([&] { return std::optional<QString>(files.filePath(s("gone.wav"))); });
    control<QPushButton>(*missing, 1028)->click();
    control<QPushButton>(*missing, 1)->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    EXPECT_TRUE(missing->resultTaskId());
}

// Texts that a careless store would change: quotes, SQL, emoji, characters
// that take four bytes in GB18030, and a title longer than a line edit's
// usual limit.
QString awkwardText() {
    // The quote and the drop statement would break a query put together from text instead of bound
    // values. The 40000 characters exceed the 32767 that a QLineEdit allows unless told otherwise,
    // so a cut title shows up as a difference.
    return s("It's \"quoted\"'); drop table Clocks; -- 😀 𠀀𪚥 ") + QString(40000, u'长');
}

TEST_F(TaskEditorTest, AlarmRoundTrip) {
    auto dialog = open<CAlarmAddDlg>();
    control<QComboBox>(*dialog, 1081)->setEditText(awkwardText());
    control<QPlainTextEdit>(*dialog, 1022)->setPlainText(awkwardText() + s("\n第二行"));
    dialog->setFileChooser([] { return std::optional<QString>(s("/音乐/铃声 1.mp3")); });
    control<QPushButton>(*dialog, 1028)->click();
    // Entry 0 of the ring list carries -1 instead of a number of seconds. After the reload the
    // data is compared, not the caption.
    control<QComboBox>(*dialog, 1059)->setCurrentIndex(0);
    control<QRadioButton>(*dialog, 1084)->click();
    // Lunar 15 August 2025 is 6 October 2025 on the Gregorian calendar. The day is stored in that
    // form and has to be turned back into the three list entries when the task is loaded.
    selectData(*dialog, 1087, kListYear);
    selectData(*dialog, 1088, 8);
    selectData(*dialog, 1089, 15);
    control<QTimeEdit>(*dialog, 1013)->setTime(QTime(20, 15, 30));
    control<QPushButton>(*dialog, 1)->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    const int id = dialog->resultTaskId().value();
    // The editor works on the manager whose database reopen() is about to close, so it goes first.
    dialog.reset();

    const auto reopened = reopen<CAlarmAddDlg>(id);
    ASSERT_TRUE(reopened);
    const CAlarmAddDlg& again = *reopened;
    EXPECT_EQ(control<QComboBox>(again, 1081)->currentText(), awkwardText());
    EXPECT_EQ(control<QPlainTextEdit>(again, 1022)->toPlainText(), awkwardText() + s("\n第二行"));
    EXPECT_EQ(control<QComboBox>(again, 1027)->currentText(), s("/音乐/铃声 1.mp3"));
    EXPECT_EQ(control<QComboBox>(again, 1059)->currentData().toInt(), -1);
    EXPECT_TRUE(control<QRadioButton>(again, 1007)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(again, 1084)->isChecked());
    EXPECT_EQ(control<QComboBox>(again, 1087)->currentData().toInt(), kListYear);
    EXPECT_EQ(control<QComboBox>(again, 1088)->currentData().toInt(), 8);
    EXPECT_EQ(control<QComboBox>(again, 1089)->currentData().toInt(), 15);
    EXPECT_EQ(control<QTimeEdit>(again, 1013)->time(), QTime(20, 15, 30));
    // The reopened editor must be in lunar mode itself, not just have the right entries in its
    // lists.
    EXPECT_TRUE(again.isLunar());
}

// ---- run-program editor ---------------------------------------------------------

TEST_F(TaskEditorTest, ProgramEditorChecksTitleThenPath) {
    auto dialog = open<CAppAddDlg>();
    EXPECT_EQ(dialog->windowTitle(), s("添加执行程序任务"));
    // A program task rings no sound, so this editor has no sound list at all, not a hidden one.
    EXPECT_EQ(dialog->findChild<QWidget*>(s("id1027")), nullptr);
    control<QPushButton>(*dialog, 1)->click();
    // Title and path are both empty here, yet only the title is reported: the checks stop at the
    // first problem. The path message comes once the title is filled in.
    EXPECT_EQ(shownTexts(), QStringList{s("请填写任务标题")});
    messages.clear();
    control<QLineEdit>(*dialog, 1006)->setText(s("备份"));
    control<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(shownTexts(), QStringList{s("请选择目标程序")});
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(TaskEditorTest, ProgramRoundTrip) {
    auto dialog = open<CAppAddDlg>();
    control<QLineEdit>(*dialog, 1006)->setText(awkwardText());
    dialog->setFileChooser([] { return std::optional<QString>(s("/usr/bin/备份 工具")); });
    control<QPushButton>(*dialog, 1024)->click();
    EXPECT_EQ(control<QLineEdit>(*dialog, 1023)->text(), s("/usr/bin/备份 工具"));
    // Replaces the chosen path with a typed one that starts with two spaces. They have to survive
    // the save and the reload, so the path must not be trimmed on the way.
    control<QLineEdit>(*dialog, 1023)->setText(s("  typed by hand.sh"));
    setWhen(*dialog, QDate(2024, 7, 1), QTime(23, 59, 59));
    control<QPushButton>(*dialog, 1)->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    const int id = dialog->resultTaskId().value();
    const QVariantMap r = row(id);
    EXPECT_EQ(r.value(s("clock_type")).toInt(), 2);
    EXPECT_EQ(r.value(s("appPath")).toString(), s("  typed by hand.sh"));
    EXPECT_EQ(r.value(s("stop_date")).toString(), s("2024-07-01 23:59:59"));
    dialog.reset();

    const auto reopened = reopen<CAppAddDlg>(id);
    ASSERT_TRUE(reopened);
    const CAppAddDlg& again = *reopened;
    EXPECT_EQ(again.windowTitle(), s("修改执行程序任务"));
    EXPECT_EQ(control<QLineEdit>(again, 1006)->text(), awkwardText());
    EXPECT_EQ(control<QLineEdit>(again, 1023)->text(), s("  typed by hand.sh"));
    EXPECT_EQ(control<QDateEdit>(again, 1015)->date(), QDate(2024, 7, 1));
    EXPECT_EQ(control<QTimeEdit>(again, 1013)->time(), QTime(23, 59, 59));
    EXPECT_TRUE(control<QRadioButton>(again, 1083)->isChecked());
}

// ---- power-off editor -------------------------------------------------------------

TEST_F(TaskEditorTest, NewPowerOffTaskHasItsDefaults) {
    auto dialog = open<CPowerOffAddDlg>();
    EXPECT_EQ(dialog->windowTitle(), s("添加关机任务"));
    // The first action and the warning in advance are preselected. The row below shows them as
    // poffType 1 and bringForwardWarm 1.
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1041)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1045)->isChecked());
    EXPECT_FALSE(control(*dialog, 1027)->isHidden());
    control<QLineEdit>(*dialog, 1006)->setText(s("下班关机"));
    // Eight hours after the test clock on the same day, so the moment is accepted.
    setWhen(*dialog, QDate(2024, 6, 1), QTime(18, 0, 0));
    control<QPushButton>(*dialog, 1)->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    const QVariantMap r = row(dialog->resultTaskId().value());
    EXPECT_EQ(r.value(s("clock_type")).toInt(), 4);
    EXPECT_EQ(r.value(s("bringForwardWarm")).toInt(), 1);
    EXPECT_EQ(r.value(s("poffType")).toInt(), 1);
    EXPECT_EQ(r.value(s("warm_voice")).toString(), s("默认提示音"));
}

TEST_F(TaskEditorTest, ActingWithoutWarningHidesTheSoundButKeepsIt) {
    auto dialog = open<CPowerOffAddDlg>();
    control<QLineEdit>(*dialog, 1006)->setText(s("重启"));
    control<QRadioButton>(*dialog, 1008)->click();
    control<QRadioButton>(*dialog, 1042)->click();
    // The sound is chosen while its controls are still visible. Switching the warning off then
    // hides them without clearing the choice, so the row gets the path although the task will not
    // play it.
    dialog->setFileChooser([] { return std::optional<QString>(s("/a.wav")); });
    control<QPushButton>(*dialog, 1028)->click();
    control<QRadioButton>(*dialog, 1046)->click();
    for (int id : {1027, 1028, 1029}) {
        EXPECT_TRUE(control(*dialog, id)->isHidden()) << id;
    }
    control<QPushButton>(*dialog, 1)->click();
    const QVariantMap r = row(dialog->resultTaskId().value());
    // The two switches are stored apart: no warning gives 0 here, and the second action gives
    // poffType 2.
    EXPECT_EQ(r.value(s("bringForwardWarm")).toInt(), 0);
    EXPECT_EQ(r.value(s("poffType")).toInt(), 2);
    EXPECT_EQ(r.value(s("warm_voice")).toString(), s("/a.wav"));
    EXPECT_EQ(r.value(s("round_type")).toInt(), 1);
}

TEST_F(TaskEditorTest, PowerOffRoundTripKeepsAnUnknownActionAndClearsContent) {
    const int id = addTask({{s("clock_type"), 4},
                            {s("round_type"), 1},
                            {s("state"), 0},
                            {s("clock_name"), s("旧")},
                            {s("clock_content"), s("留下的内容")},
                            {s("bringForwardWarm"), 0},
                            {s("poffType"), 0},
                            {s("warm_voice"), s("/b.mp3")},
                            {s("stop_date"), s("1899-12-30 22:00:00")}});
    auto dialog = open<CPowerOffAddDlg>(Mode::Modify, id);
    // A stored poffType of 0 belongs to none of the three actions, so none is selected. The editor
    // must not settle on a default, because saving would then turn an unknown action into a real
    // one.
    for (int radio : {1041, 1042, 1043}) {
        EXPECT_FALSE(control<QRadioButton>(*dialog, radio)->isChecked()) << radio;
    }
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1046)->isChecked());
    EXPECT_TRUE(control(*dialog, 1027)->isHidden());
    control<QLineEdit>(*dialog, 1006)->setText(awkwardText());
    control<QPushButton>(*dialog, 1)->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    const QVariantMap r = row(id);
    EXPECT_EQ(r.value(s("poffType")).toInt(), 0);
    // NULL and an empty text both read as an empty string, so the next check alone could not tell
    // them apart. The column has to hold an empty text, not NULL.
    EXPECT_TRUE(r.value(s("clock_content")).isValid() && !r.value(s("clock_content")).isNull());
    EXPECT_EQ(r.value(s("clock_content")).toString(), QString());
    dialog.reset();

    const auto reopened = reopen<CPowerOffAddDlg>(id);
    ASSERT_TRUE(reopened);
    const CPowerOffAddDlg& again = *reopened;
    EXPECT_EQ(again.windowTitle(), s("修改关机任务"));
    EXPECT_EQ(control<QLineEdit>(again, 1006)->text(), awkwardText());
    // The sound list is hidden for this task, but the path was saved along with the rest and is
    // still there after the reload.
    EXPECT_EQ(control<QComboBox>(again, 1027)->currentText(), s("/b.mp3"));
    EXPECT_TRUE(control<QRadioButton>(again, 1046)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(again, 1008)->isChecked());
    EXPECT_EQ(control<QTimeEdit>(again, 1013)->time(), QTime(22, 0, 0));
}

// ---- recurrence pickers, answered while they run modally --------------------------

// Runs `answer` on the next modal dialog once it is up (the editor itself is
// shown modeless by these tests, so the modal one is its picker).
void answerPicker(std::function<void(QWidget&)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        if (QWidget* picker = QApplication::activeModalWidget()) {
            // Stopped before the answer runs. An answer may wait for lists to fill and so process
            // events, and a timer still running would then start it a second time.
            timer->stop();
            // The timer cannot be deleted at once: this code runs from its own signal, and the
            // answer is stored in the lambda connected to it.
            timer->deleteLater();
            answer(*picker);
        }
    });
    timer->start();
}

// Checks the picker's boxes with these ids and presses OK.
void checkAndOk(QWidget& picker, std::initializer_list<int> boxIds) {
    for (int id : boxIds) {
        picker.findChild<QCheckBox*>(QStringLiteral("id%1").arg(id))->setChecked(true);
    }
    picker.findChild<QPushButton*>(QStringLiteral("id1"))->click();
}

void cancelPicker(QWidget& picker) {
    picker.findChild<QPushButton*>(QStringLiteral("id2"))->click();
}

TEST_F(TaskEditorTest, WeeklyMondayAndWednesday) {
    auto dialog = open<CAlarmAddDlg>();
    control<QComboBox>(*dialog, 1081)->setEditText(s("周会"));
    control<QTimeEdit>(*dialog, 1013)->setTime(QTime(9, 30, 0));
    // In the weekly picker the boxes count up from 1000 for Monday, so 1000 and 1002 are Monday
    // and Wednesday, and 1006 in the next test is Sunday.
    answerPicker([](QWidget& picker) { checkAndOk(picker, {1000, 1002}); });
    control<QRadioButton>(*dialog, 1009)->click();

    EXPECT_EQ(control<QLabel>(*dialog, 1014)->text(), s("每周 周一、周三"));
    EXPECT_FALSE(control(*dialog, 1014)->isHidden());
    // A weekly task has no single date, so the date field and the calendar choice are hidden and
    // only the time stays.
    EXPECT_TRUE(control(*dialog, 1015)->isHidden());
    EXPECT_TRUE(control(*dialog, 1083)->isHidden());
    EXPECT_FALSE(control(*dialog, 1013)->isHidden());
    control<QPushButton>(*dialog, 1)->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    const QVariantMap r = row(dialog->resultTaskId().value());
    EXPECT_EQ(r.value(s("round_type")).toInt(), 2);
    // The stored numbers start with Sunday as 1, unlike the boxes: Monday becomes 2 and Wednesday
    // 4. Each number is followed by a comma, the last one too.
    EXPECT_EQ(r.value(s("round_days")).toString(), s("2,4,"));
    EXPECT_EQ(r.value(s("stop_date")).toString(), s("1899-12-30 09:30:00"));
    // Due on the next Monday at that time.
    EXPECT_EQ(manager.DueTaskIds(at("2024-06-03 09:30:00")),
              QList<int>{dialog->resultTaskId().value()});
}

TEST_F(TaskEditorTest, CancelledPickerKeepsTheRuleAndItsSummary) {
    auto dialog = open<CAlarmAddDlg>();
    answerPicker([](QWidget& picker) { checkAndOk(picker, {1006}); });
    control<QRadioButton>(*dialog, 1009)->click();
    ASSERT_EQ(control<QLabel>(*dialog, 1014)->text(), s("每周 周日"));

    // The monthly picker of a weekly task starts empty; Cancel changes nothing.
    bool seededEmpty = false;
    answerPicker([&seededEmpty](QWidget& picker) {
        seededEmpty = true;
        for (QCheckBox* box : picker.findChildren<QCheckBox*>()) {
            seededEmpty = seededEmpty && !box->isChecked();
        }
        cancelPicker(picker);
    });
    control<QRadioButton>(*dialog, 1010)->click();
    EXPECT_TRUE(seededEmpty);
    // The click had already moved the selection to monthly. Cancelling has to put the weekly
    // button back, so that button, label and rule agree again.
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1009)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(*dialog, 1010)->isChecked());
    EXPECT_EQ(control<QLabel>(*dialog, 1014)->text(), s("每周 周日"));
    EXPECT_EQ(dialog->roundType(), 2);
}

TEST_F(TaskEditorTest, MonthlyPickerReopensWithItsDays) {
    auto dialog = open<CAlarmAddDlg>();
    // In the monthly picker the box number is 1000 plus the day, so 1001 and 1015 stand for the
    // 1st and the 15th.
    answerPicker([](QWidget& picker) { checkAndOk(picker, {1001, 1015}); });
    control<QRadioButton>(*dialog, 1010)->click();
    EXPECT_EQ(control<QLabel>(*dialog, 1014)->text(), s("[公历]每月1,15日"));

    QStringList checked;
    answerPicker([&checked](QWidget& picker) {
        for (QCheckBox* box : picker.findChildren<QCheckBox*>()) {
            if (box->isChecked()) {
                checked << box->objectName();
            }
        }
        cancelPicker(picker);
    });
    // The monthly button is already selected. Clicking it again still has to open the picker, now
    // with the stored days checked. Cancel is enough, as only the starting state is of interest.
    control<QRadioButton>(*dialog, 1010)->click();
    EXPECT_EQ(checked, (QStringList{s("id1001"), s("id1015")}));
}

TEST_F(TaskEditorTest, NewIntervalStartsNowAndMustBeAMinute) {
    auto dialog = open<CAlarmAddDlg>();
    control<QComboBox>(*dialog, 1081)->setEditText(s("喝水"));
    // Builds an answer for the interval picker. With a seed list it first notes the days, hours,
    // minutes and start date the picker opened with, then types the minutes and presses OK. The
    // pointer stays good because the picker opens and closes within the click that follows.
    const auto setMinutes = [](const char* minutes, QStringList* seed) {
        return [minutes, seed](QWidget& picker) {
            auto* days = picker.findChild<QComboBox*>(QStringLiteral("id1018"));
            // The picker fills its lists a little after it opens, so reading or typing earlier
            // would be too soon.
            ASSERT_TRUE(waitUntil([days] { return days->count() > 0; }));
            if (seed != nullptr) {
                *seed << days->currentText()
                      << picker.findChild<QComboBox*>(QStringLiteral("id1019"))->currentText()
                      << picker.findChild<QComboBox*>(QStringLiteral("id1022"))->currentText()
                      << picker.findChild<QDateEdit*>(QStringLiteral("id1020"))
                             ->date()
                             .toString(Qt::ISODate);
            }
            picker.findChild<QComboBox*>(QStringLiteral("id1022"))
                ->setEditText(QString::fromLatin1(minutes));
            picker.findChild<QPushButton*>(QStringLiteral("id1"))->click();
        };
    };
    QStringList seed;
    answerPicker(setMinutes("0", &seed));
    control<QRadioButton>(*dialog, 1012)->click();
    // A new interval is offered as 30 minutes, starting on the date of the test clock.
    EXPECT_EQ(seed, (QStringList{s("0"), s("0"), s("30"), s("2024-06-01")}));
    EXPECT_TRUE(control(*dialog, 1013)->isHidden());
    // The picker itself accepted the 0. It is refused only when the editor saves, and the user can
    // then open the picker again, as the second half does.
    control<QPushButton>(*dialog, 1)->click();
    EXPECT_EQ(shownTexts(), QStringList{s("间隔时间不能小于1分钟!")});
    EXPECT_EQ(rowCount(), 0);

    messages.clear();
    answerPicker(setMinutes("1", nullptr));
    control<QRadioButton>(*dialog, 1012)->click();
    control<QPushButton>(*dialog, 1)->click();
    ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
    const QVariantMap r = row(dialog->resultTaskId().value());
    EXPECT_EQ(r.value(s("interval_Miniter")).toInt(), 1);
    // The start is the moment on the test clock, although no time was entered anywhere.
    EXPECT_EQ(r.value(s("start_time")).toString(), s("2024-06-01 10:00:00"));
}

// interval_Miniter holds 32-bit minutes: a longer interval is refused on save
// instead of being stored wrapped (negative, never due); the longest that fits
// is kept as typed.
TEST_F(TaskEditorTest, AnIntervalTheColumnCannotHoldIsRefused) {
    struct Case {
        const char* days;
        const char* hours;
        const char* minutes;
        bool saved;
    };
    // 1491308 days are 2'147'483'520 minutes; 2 hours and 8 minutes bring that to 2'147'483'648,
    // one more than 32 signed bits hold. 2'000'000 days would wrap to a negative number.
    // 1'000'000'000 days with 23:45 would wrap to 1'185'957'265, which is positive, so a test for
    // negative results alone would miss it.
    const Case cases[] = {
        {"1491308", "2", "8", false},  // 2^31 minutes
        {"2000000", "0", "0", false},
        {"1000000000", "23", "45", false},
        {"1491308", "2", "7", true},  // 2^31 - 1 minutes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        messages.clear();
        auto dialog = open<CAlarmAddDlg>();
        control<QComboBox>(*dialog, 1081)->setEditText(s("很久"));
        answerPicker([&c](QWidget& picker) {
            auto* days = picker.findChild<QComboBox*>(QStringLiteral("id1018"));
            ASSERT_TRUE(waitUntil([days] { return days->count() > 0; }));
            // Typed in as text, since values this large need not be entries of the list.
            days->setEditText(QString::fromLatin1(c.days));
            picker.findChild<QComboBox*>(QStringLiteral("id1019"))
                ->setEditText(QString::fromLatin1(c.hours));
            picker.findChild<QComboBox*>(QStringLiteral("id1022"))
                ->setEditText(QString::fromLatin1(c.minutes));
            picker.findChild<QPushButton*>(QStringLiteral("id1"))->click();
        });
        control<QRadioButton>(*dialog, 1012)->click();
        // The count is taken for each case, so a refused save is measured against the rows that
        // were there just before it.
        const int before = rowCount();
        control<QPushButton>(*dialog, 1)->click();
        if (c.saved) {
            ASSERT_TRUE(messages.shown().isEmpty()) << shownTexts().join(u'|').toStdString();
            // Read as 64 bits, so a stored number too big for an int would show as itself and not
            // be cut to fit.
            EXPECT_EQ(row(dialog->resultTaskId().value()).value(s("interval_Miniter")).toLongLong(),
                      2147483647);
        } else {
            EXPECT_EQ(shownTexts(), QStringList{s("间隔时间不能超过1491308天2小时7分钟!")});
            EXPECT_EQ(rowCount(), before);
            EXPECT_FALSE(dialog->resultTaskId().has_value());
        }
    }
}

// A loaded yearly program task shows its date bare; the picker adds the prefix.
TEST_F(TaskEditorTest, YearlyProgramSummaryGainsThePrefixFromThePicker) {
    const int id = addTask({{s("clock_type"), 2},
                            {s("round_type"), 4},
                            {s("state"), 0},
                            {s("clock_name"), s("x")},
                            {s("appPath"), s("/bin/true")},
                            {s("every_month"), 5},
                            {s("every_day"), 1},
                            {s("stop_date"), s("1899-12-30 09:00:00")}});
    // Contrast with the yearly alarm above, whose label carries a calendar prefix as soon as it is
    // loaded.
    auto dialog = open<CAppAddDlg>(Mode::Modify, id);
    EXPECT_EQ(control<QLabel>(*dialog, 1014)->text(), s("每年5月1日"));
    answerPicker([](QWidget& picker) {
        auto* days = picker.findChild<QComboBox*>(QStringLiteral("id1019"));
        ASSERT_TRUE(waitUntil([days] { return days->count() > 0; }));
        // OK is pressed without changing anything, so the date in the new label shows that the
        // picker opened with the stored month 5 and day 1. The wait before it makes sure the day
        // list has entries by then.
        picker.findChild<QPushButton*>(QStringLiteral("id1"))->click();
    });
    control<QRadioButton>(*dialog, 1011)->click();
    EXPECT_EQ(control<QLabel>(*dialog, 1014)->text(), s("[公历]每年5月1日"));
}
