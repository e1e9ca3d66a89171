/*
 * Checks the window for tasks that fell due while the program was closed, working on a real
 * manager and database supplied by the engine fixture. Setup writes three overdue rows and one
 * future row, moves the hand-set clock past the overdue ones and only then loads, so that loading
 * decides which tasks are lost. The tests click in the window's list or on its buttons and compare
 * three records of the outcome: the cells on screen, the manager's lost tasks and the stored rows.
 * A parameterised test repeats the marking while the database refuses to write.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>

#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "engine/EngineFixture.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/Wait.h"
#include "support/ListClicks.h"

using velmora::controls::CListCtrlCn;
using velmora::test::clickListCaption;
using velmora::test::clickListCell;
using velmora::test::waitUntil;
using velmora::web::MessageBoxRecorder;

namespace {

// The moment goes through fromLatin1, so it must stay plain ASCII; the name comes as a QString
// because the tests use Chinese names.
QVariantMap onceRow(int clockType, const QString& name, const char* stop) {
    return {{QStringLiteral("clock_type"), clockType},
            {QStringLiteral("round_type"), TaskCodes::kOnce},
            {QStringLiteral("state"), TaskCodes::kPending},
            {QStringLiteral("clock_name"), name},
            {QStringLiteral("start_time"), QStringLiteral("2024-02-01 00:00:00")},
            {QStringLiteral("stop_date"), QString::fromLatin1(stop)}};
}

// Takes the row by value and returns it, so calls nest: the power-off row below gains poffType
// first and bringForwardWarm second.
QVariantMap with(QVariantMap row, const QString& column, const QVariant& value) {
    row.insert(column, value);
    return row;
}

// Missed tasks as the program finds them at start: rows whose moment passed
// while it was closed, loaded by a manager started afterwards.
class LostTaskDlgTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        alarm = insertRow(
            with(onceRow(TaskCodes::kAlarm, QStringLiteral("交报告"), "2024-02-29 08:00:00"),
                 QStringLiteral("clock_content"), QStringLiteral("带上材料")));
        countdown = insertRow(
            onceRow(TaskCodes::kCountDown, QStringLiteral("考试"), "2024-02-29 09:30:00"));
        powerOff = insertRow(
            with(with(onceRow(TaskCodes::kPowerOff, QStringLiteral("下班"), "2024-02-29 23:00:00"),
                      QStringLiteral("poffType"), TaskCodes::kRestart),
                 QStringLiteral("bringForwardWarm"), 0));
        future =
            insertRow(onceRow(TaskCodes::kAlarm, QStringLiteral("明天"), "2024-03-02 08:00:00"));
        // 10:00 on 1 March is 11 hours after the latest overdue moment and 22 hours before the
        // future alarm. The clock has to be set before LoadClocks, which sorts the rows by it.
        clock.set(at("2024-03-01 10:00:00"));
        manager.LoadClocks();
    }

    // The pointer is null once the window has deleted itself, and deleting null does nothing. A
    // window still open goes here, before the manager it was given.
    void TearDown() override { delete dialog.data(); }

    // Returns void because the fatal assertions leave the function by a plain return. That ends
    // only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop before they use a
    // null dialog.
    void openDialog() {
        dialog = CLostTaskDlg::ShowIfAny(manager);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    }

    // Aims at the caption centred in the action cell, not at the cell as a whole. Callers assert
    // the result, so a missed caption ends the test instead of passing for a click without effect.
    bool clickMarkRead(int row) {
        return clickListCaption(*dialog->list(), row, CLostTaskDlg::kColumnAction, Qt::AlignHCenter,
                                CLostTaskDlg::markReadCaption());
    }

    // Asks the database, not the manager: a deleted row has no ID to read, which leaves the
    // variant invalid.
    bool exists(int id) { return column(id, QStringLiteral("ID")).isValid(); }

    // Takes the manager as an argument so that the restart test can question a second one. The
    // list keeps the manager's order, so comparing it checks order as well as membership.
    QList<int> lostIds(CClockManager& from) {
        QList<int> ids;
        for (const auto& task : from.LostTasks()) {
            ids << task->id();
        }
        return ids;
    }

    QStringList rowTexts(const CListCtrlCn& list, int row) {
        QStringList texts;
        for (int column = 0; column < list.GetColumnCount(); ++column) {
            texts << list.GetItemText(row, column);
        }
        return texts;
    }

    // IDs of the rows written by SetUp. The window lists them in this order: alarm in row 0,
    // countdown in row 1, powerOff in row 2; the future alarm has no row.
    int alarm = 0;
    int countdown = 0;
    int powerOff = 0;
    int future = 0;
    // As a member it is in place before SetUp and until after TearDown, so boxes raised while the
    // window opens or goes away are recorded too.
    MessageBoxRecorder boxes;
    QPointer<CLostTaskDlg> dialog;
};

TEST_F(LostTaskDlgTest, ListsEachMissedTaskWithItsKindAndDueMoment) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    CListCtrlCn& list = *dialog->list();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("错过的任务"));
    // With no parent to delete it, the window has to go by itself once closed; the closing tests
    // wait for that.
    EXPECT_EQ(dialog->parent(), nullptr);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->findChild<CListCtrlCn*>(QStringLiteral("id1003")), &list);
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("id1053"))->text(),
              QStringLiteral("全部已读"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("id1"))->text(),
              QStringLiteral("下次提醒"));

    const QStringList headings = {QStringLiteral("任务类型"), QStringLiteral("任务名称"),
                                  QStringLiteral("到期时间"), QStringLiteral("操作")};
    const int widths[] = {100, 180, 150, 100};
    ASSERT_EQ(list.GetColumnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list.model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
        // The due moments need more than the classic width in this font.
        if (column == CLostTaskDlg::kColumnDue) {
            EXPECT_GE(list.columnWidth(column), widths[column]);
        } else {
            EXPECT_EQ(list.columnWidth(column), widths[column]);
        }
    }

    const struct {
        int id;
        QStringList texts;
    } expected[] = {
        {alarm,
         {QStringLiteral("[闹钟]"), QStringLiteral("交报告"),
          QStringLiteral("[一次]2024-02-29 08:00:00"), QStringLiteral("设为已读")}},
        {countdown,
         {QStringLiteral("[倒计时]"), QStringLiteral("考试"),
          QStringLiteral("[一次]2024-02-29 09:30:00"), QStringLiteral("设为已读")}},
        // A power-off task is named by what it does.
        {powerOff,
         {QStringLiteral("[重启]"), QStringLiteral("下班"),
          QStringLiteral("[一次]2024-02-29 23:00:00"), QStringLiteral("设为已读")}},
    };
    // Fatal on purpose: the loop below indexes the expected array by the list's own count and
    // would run past its end if the list were longer.
    ASSERT_EQ(list.GetItemCount(), int(std::size(expected)));
    for (int row = 0; row < list.GetItemCount(); ++row) {
        // The task ID travels with the row as user data, so a row can be matched to its task
        // without reading its texts.
        EXPECT_EQ(list.GetItemData(row)->dwUserData, quintptr(expected[row].id)) << row;
        EXPECT_EQ(rowTexts(list, row), expected[row].texts) << row;
        const QModelIndex due = list.model()->index(row, CLostTaskDlg::kColumnDue);
        // Measured in the font the cells are drawn with, keeping 8 pixels spare: a cell 200 pixels
        // wide may hold a text of at most 192.
        EXPECT_LE(QFontMetrics(list.cellFont()).horizontalAdvance(expected[row].texts[2]),
                  list.visualRect(due).width() - 8)
            << "the due moment is cut short";
        const auto* action = list.GetCell(row, CLostTaskDlg::kColumnAction);
        EXPECT_EQ(action->nType, velmora::controls::kCellButtonList);
        EXPECT_EQ(action->clrText, QColor(255, 0, 0));
    }
}

TEST_F(LostTaskDlgTest, NoWindowWithoutMissedTasks) {
    // The future alarm stays scheduled, so this also shows that a task still to come does not open
    // the window.
    for (const int id : {alarm, countdown, powerOff}) {
        ASSERT_TRUE(manager.RemoveLostById(id));
    }
    EXPECT_EQ(CLostTaskDlg::ShowIfAny(manager), nullptr);
}

TEST_F(LostTaskDlgTest, MarkReadDeletesTheTaskAndKeepsTheRowAsRead) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    CListCtrlCn& list = *dialog->list();
    // Only the caption counts: a click elsewhere in the row changes nothing.
    clickListCell(list, 1, CLostTaskDlg::kColumnName);
    EXPECT_TRUE(exists(countdown));

    // Row 1 is the middle one, so acting on a wrong row would show in a neighbour. Afterwards the
    // manager has two lost tasks but the list still three rows: row numbers no longer match
    // positions in the lost list.
    ASSERT_TRUE(clickMarkRead(1));
    EXPECT_FALSE(exists(countdown));
    EXPECT_EQ(lostIds(manager), (QList<int>{alarm, powerOff}));
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, CLostTaskDlg::kColumnAction), QStringLiteral("已读"));
    const auto* action = list.GetCell(1, CLostTaskDlg::kColumnAction);
    EXPECT_EQ(action->nType, velmora::controls::kCellText);  // not underlined
    EXPECT_EQ(action->clrText, QColor(25, 128, 255));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A read row offers no button any more.
    clickListCell(list, 1, CLostTaskDlg::kColumnAction);
    EXPECT_EQ(list.GetClickedButton().nType, velmora::controls::kCellText);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(exists(alarm));
    EXPECT_TRUE(exists(powerOff));
    EXPECT_TRUE(exists(future));
}

TEST_F(LostTaskDlgTest, AllReadAfterOneRowDeletesTheRestAndCloses) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    // One row is marked beforehand so that the button meets a task already deleted; it has to pass
    // over it without a message box.
    ASSERT_TRUE(clickMarkRead(0));
    EXPECT_FALSE(exists(alarm));

    QTest::mouseClick(dialog->allReadButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return dialog.isNull(); }));
    for (const int id : {alarm, countdown, powerOff}) {
        EXPECT_FALSE(exists(id)) << id;
    }
    EXPECT_TRUE(exists(future));
    EXPECT_TRUE(manager.LostTasks().empty());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Ways a database refuses the deletion; each returns what undoes it.
struct Refusal {
    const char* name;
    // The returned function runs after apply has ended, so it has to own what it needs; both
    // refusals below capture by value.
    std::function<std::function<void()>(ClockStore&)> apply;
    // GoogleTest finds this by argument-dependent lookup and prints the short name in failure
    // messages instead of the object's raw bytes.
    friend void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }
};

class LostTaskDlgRefusalTest : public LostTaskDlgTest,
                               public ::testing::WithParamInterface<Refusal> {};

TEST_P(LostTaskDlgRefusalTest, FailedMarkIsReportedAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    CListCtrlCn& list = *dialog->list();
    // Applied after the window is open, so loading and listing still run on a working database and
    // only the deletion is refused.
    const std::function<void()> undo = GetParam().apply(manager.store());

    ASSERT_TRUE(clickMarkRead(0));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("改变状态失败，请重试！"));
    EXPECT_TRUE(boxes.shown().first().caption.isEmpty());
    EXPECT_EQ(boxes.shown().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The caption and its red colour are unchanged, so the row can be clicked again once the
    // database accepts writes.
    EXPECT_EQ(list.GetItemText(0, CLostTaskDlg::kColumnAction), QStringLiteral("设为已读"));
    EXPECT_EQ(list.GetCell(0, CLostTaskDlg::kColumnAction)->clrText, QColor(255, 0, 0));
    EXPECT_EQ(lostIds(manager), (QList<int>{alarm, countdown, powerOff}));

    // "全部已读" closes without a word and the tasks stay missed.
    boxes.clear();
    QTest::mouseClick(dialog->allReadButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return dialog.isNull(); }));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(lostIds(manager), (QList<int>{alarm, countdown, powerOff}));
    // Undone before the rows are looked up, because an exclusive lock can keep the store from
    // reading as well.
    undo();
    for (const int id : {alarm, countdown, powerOff}) {
        EXPECT_TRUE(exists(id)) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, LostTaskDlgRefusalTest,
    ::testing::Values(
        Refusal{"ReadOnly",
                [](ClockStore& store) -> std::function<void()> {
                    QSqlDatabase db = store.connection();
                    QSqlQuery(db).exec(QStringLiteral("pragma query_only = 1"));
                    return [db] { QSqlQuery(db).exec(QStringLiteral("pragma query_only = 0")); };
                }},
        Refusal{"Locked",
                [](ClockStore& store) -> std::function<void()> {
                    // Another process holds the file; the store gives up waiting soon.
                    QSqlQuery(store.connection()).exec(QStringLiteral("pragma busy_timeout = 50"));
                    const QString name = QStringLiteral("locker");
                    {
                        // The handle ends with this block, but the connection stays registered
                        // under its name with the transaction open. That keeps the file locked
                        // until the undo function runs.
                        QSqlDatabase other =
                            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                        other.setDatabaseName(store.filePath());
                        EXPECT_TRUE(other.open());
                        EXPECT_TRUE(QSqlQuery(other).exec(QStringLiteral("begin exclusive")));
                    }
                    return [name] {
                        {
                            QSqlDatabase other = QSqlDatabase::database(name);
                            QSqlQuery(other).exec(QStringLiteral("rollback"));
                            other.close();
                        }
                        // Outside the inner block because Qt wants no handle or query alive on a
                        // connection when it is removed.
                        QSqlDatabase::removeDatabase(name);
                    };
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LostTaskDlgTest, ClosingKeepsTheTasksForTheNextStart) {
    const std::function<void(CLostTaskDlg&)> closers[] = {
        [](CLostTaskDlg& dlg) { QTest::mouseClick(dlg.laterButton(), Qt::LeftButton); },
        [](CLostTaskDlg& dlg) { dlg.close(); },  // the caption's close button
    };
    for (const auto& closeDialog : closers) {
        ASSERT_NO_FATAL_FAILURE(openDialog());
        closeDialog(*dialog);
        ASSERT_TRUE(waitUntil([this] { return dialog.isNull(); }));
        EXPECT_EQ(lostIds(manager), (QList<int>{alarm, countdown, powerOff}));

        // The next start finds and lists the same tasks.
        CClockManager restarted{clock};
        // A second manager on the same folder and clock plays the next start. It has to get the
        // tasks from the database, so equal IDs show that closing left the rows alone.
        ASSERT_TRUE(restarted.Open(dir.path()));
        EXPECT_EQ(lostIds(restarted), (QList<int>{alarm, countdown, powerOff}));
        // Built directly on the stack and not shown; being declared after the manager it uses, it
        // is destroyed first.
        CLostTaskDlg again(restarted);
        EXPECT_EQ(again.list()->GetItemCount(), 3);
        EXPECT_EQ(again.list()->GetItemText(2, CLostTaskDlg::kColumnName), QStringLiteral("下班"));
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

}  // namespace
