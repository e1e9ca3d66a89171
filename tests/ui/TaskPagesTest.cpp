/*
 * Drives the main window's home page and its alarm, program and power-off pages, and checks that
 * their lists agree with the task manager and the database. A test usually adds rows first, then
 * calls start(), works the pages by mouse or through the manager, and ends with OnExit().
 * FakeOpener takes the place of the editor dialogs: its handler writes to the database and reloads
 * the task in the manager, and the page then updates its row from the ID it gets back. The clock
 * is set by hand, so tests that wait for a due task let real time pass, move the clock and poll
 * for the result.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMap>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <mutex>

#include "alarmdesk/engine/CClockCountDown.h"
#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ui/editors/TaskEditorOpener.h"
#include "alarmdesk/ui/pages/AnalogClock.h"
#include "alarmdesk/ui/pages/CCountDownDlg.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "alarmdesk/ui/pages/CTaskListPage.h"
#include "alarmdesk/ui/pages/TaskRows.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "shared/web/CWeatherHDlg.h"
#include "support/ListClicks.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"

using velmora::controls::CListCtrlCn;
using velmora::test::clickListCaption;
using velmora::test::waitUntil;
using Mode = TaskEditorOpener::Mode;

namespace {

// Index of the home page, both as tab and as page. Indexes 1 to 3 are the task pages and 4 is the
// countdown page.
constexpr int kHome = 0;

// Program and power-off tasks that fall due do nothing here.
class NoActions final : public TaskActions {
public:
    void OpenProgram(const QString&) override {}
    void PowerOff(int) override {}
};

// Stands in for the task editors: records each call and answers with what the
// test's handler does (by default the user cancels).
class FakeOpener final : public TaskEditorOpener {
public:
    // One request for a task editor. The ID is -1 when a page asks for a new task.
    struct Call {
        int clockType;
        Mode mode;
        int id;
    };
    // The call is recorded before the handler runs, so a test can count cancelled edits too. The
    // handler gets a reference into the list, which holds as long as it doesn't cause another
    // EditTask call.
    std::optional<int> EditTask(QWidget*, int clockType, Mode mode, int id) override {
        calls.append({clockType, mode, id});
        return handler ? handler(calls.last()) : std::nullopt;
    }
    // Records the request and answers as a cancelled dialog; the handler has no part in it.
    std::optional<int> EditCountDown(QWidget*, std::optional<int> id) override {
        countDownCalls.append(id);
        return std::nullopt;
    }
    std::optional<int> EditNote(QWidget*, std::optional<int>) override { return std::nullopt; }

    QList<Call> calls;
    QList<std::optional<int>> countDownCalls;
    // May be empty, which counts as cancel. It should return the ID of the saved task, since the
    // pages use that to find the row to update.
    std::function<std::optional<int>(const Call&)> handler;
};

// Columns for one Clocks row that isn't tied to a kind's extras; with() adds those. The creation
// date is fixed at 2023-12-30 10:00:00, which is the text the tests expect in the creation column.
// The stop date is given as "yyyy-MM-dd hh:mm:ss".
QVariantMap row(int clockType, const QString& name, int roundType, const char* stop,
                int state = TaskCodes::kPending) {
    return {{QStringLiteral("clock_type"), clockType},
            {QStringLiteral("round_type"), roundType},
            {QStringLiteral("state"), state},
            {QStringLiteral("clock_name"), name},
            {QStringLiteral("addDate"), QStringLiteral("2023-12-30 10:00:00")},
            {QStringLiteral("start_time"), QStringLiteral("2023-12-30 10:00:00")},
            {QStringLiteral("stop_date"), QString::fromLatin1(stop)}};
}

// Works on its own copy, so calls can be nested around row(). A column that is already there gets
// the new value.
QVariantMap with(QVariantMap columns, const QString& column, const QVariant& value) {
    columns.insert(column, value);
    return columns;
}

// Texts of one row from left to right, with the action captions joined by "|" as the last one on a
// task page.
QStringList rowTexts(const CListCtrlCn& list, int item) {
    QStringList texts;
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        texts << list.GetItemText(item, column);
    }
    return texts;
}

// Rows in the order the list has them now, so a comparison checks the order and the count as well
// as the texts.
QList<QStringList> allRows(const CListCtrlCn& list) {
    QList<QStringList> rows;
    for (int item = 0; item < list.GetItemCount(); ++item) {
        rows << rowTexts(list, item);
    }
    return rows;
}

// Joins the main window fixture with the fake editors and harmless actions. The helpers reach the
// pages through the window, so they work only after start() or open().
class TaskPagesTest : public MainWindowFixture {
protected:
    // Opens the window with this fixture's opener and actions and finishes its startup. Rows that
    // should be there from the beginning have to be added before this call. A test that needs
    // other options, such as a hidden start, repeats these steps itself.
    CalarmdeskDlg& start() {
        CalarmdeskDlg::Options o = options();
        o.editors = &opener;
        o.actions = &actions;
        CalarmdeskDlg& w = open(o);
        w.FinishStartup();
        return w;
    }

    // Doesn't change the tab, unlike page(), so it also serves to look at the home list while it
    // is hidden.
    CFirstPageDlg& home() { return *qobject_cast<CFirstPageDlg*>(window->page(kHome)); }
    CListCtrlCn& homeList() { return *home().list(); }
    // The page of tab 1, 2 or 3, shown.
    CTaskListPage& page(int index) {
        // Choosing the tab comes first because a page fills its list when it is first shown. A
        // test that wants to see a page before that has to take it from window->page() instead.
        window->tab()->SetCurSel(index);
        return *qobject_cast<CTaskListPage*>(window->page(index));
    }

    CClockManager& manager() { return window->clockManager(); }

    // Writes a row and files its task as an editor's save does; its ID.
    int saveAsEditor(const QVariantMap& columns) {
        // The row must be in the database before the reload, which builds the task from it. No
        // page is told here: the one that opened the editor adds its row from the returned ID.
        const int id = insertClockRow(manager().store().connection(), columns);
        reload(id);
        return id;
    }
    // Reads the row again and hands it to the manager, so that the task there matches what sql()
    // has written. A failed assertion leaves this helper, not the calling test, which goes on.
    void reload(int id) {
        RecordSet rs = manager().store().OpenClockById(id, ClockStore::Access::ReadOnly);
        ASSERT_NE(manager().ReloadById(rs), nullptr);
    }
    // Writes past the manager, on its own connection: the tasks in memory keep their old values
    // until reload(). A failing statement is reported with the database's message and the test
    // continues.
    void sql(const QString& statement) {
        QSqlQuery q(manager().store().connection());
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
    }
    // Asks the database, not the manager, so it also works for expired tasks. A query that
    // couldn't open counts as no row.
    bool rowExists(int id) {
        RecordSet rs = manager().store().OpenClockById(id, ClockStore::Access::ReadOnly);
        return rs.isOpen() && !rs.isEmpty();
    }
    // Column 3 holds the actions, centred in the cell, and the caption picks one of them, such as
    // "修改" out of "修改|删除".
    bool click(CTaskListPage& p, int item, const char16_t* caption) {
        return clickListCaption(*p.list(), item, 3, Qt::AlignHCenter, QString::fromUtf16(caption));
    }

    FakeOpener opener;
    NoActions actions;
};

// Four active tasks of four kinds and one finished alarm: the home list must show the four, and
// the task pages just their own kind.
TEST_F(TaskPagesTest, HomeListsEveryActiveTaskWithItsKindAndSchedule) {
    addRow(row(1, QStringLiteral("起床"), TaskCodes::kOnce, "2024-01-02 07:30:00"));
    addRow(with(row(2, QStringLiteral("备份"), TaskCodes::kDaily, "2024-01-01 21:00:00"),
                QStringLiteral("appPath"), QStringLiteral("/usr/bin/backup")));
    addRow(with(row(4, QStringLiteral("下班"), TaskCodes::kWeekly, "2024-01-01 18:00:00"),
                QStringLiteral("round_days"), QStringLiteral("1,2,3,4,5,")));
    addRow(row(5, QStringLiteral("考试"), TaskCodes::kOnce, "2024-01-03 09:00:00"));
    addRow(row(1, QStringLiteral("旧的"), TaskCodes::kOnce, "2023-12-01 07:00:00", 1));
    CalarmdeskDlg& w = start();

    EXPECT_EQ(home().list()->objectName(), QStringLiteral("id1003"));
    // In the manager's order, one row per active task.
    QList<QStringList> expected;
    // Walking the manager's tasks gives the expected order without assuming one. The name picks
    // the texts; an unknown name would add an empty row and fail the comparison.
    for (const CBaseClock* task : manager().ActiveTasks()) {
        const QMap<QString, QStringList> rows = {
            {u"起床"_qs, {u"[闹钟]起床"_qs, u"[一次]2024-01-02 07:30:00"_qs}},
            {u"备份"_qs, {u"[执行程序]备份"_qs, u"[每天]21:00:00"_qs}},
            {u"下班"_qs, {u"[关机]下班"_qs, u"[每周]18:00:00"_qs}},
            {u"考试"_qs, {u"[倒计时]考试"_qs, u"[一次]2024-01-03 09:00:00"_qs}},
        };
        expected << rows.value(task->name());
    }
    EXPECT_EQ(expected.size(), 4);
    EXPECT_EQ(allRows(homeList()), expected);
    EXPECT_TRUE(home().findChild<AnalogClock*>(QStringLiteral("id1000"))->isVisible());
    EXPECT_TRUE(home().adPanel()->isVisible());
    EXPECT_TRUE(home().weatherStrip()->isVisible());
    // The weather strip sits under the list, 25 pixels above the page's bottom.
    EXPECT_EQ(home().weatherStrip()->geometry(),
              QRect(homeList().x(), home().height() - 25, 310, 26));
    // QRect::bottom() is the last row of pixels inside the rectangle, so one more gives the edge
    // where the strip begins.
    EXPECT_EQ(homeList().geometry().bottom() + 1, home().height() - 25);
    // One tick a minute, which is fine enough for a reload that is due at a certain minute of the
    // night.
    EXPECT_EQ(home().adReloadTimer().interval(), 60000);
    EXPECT_TRUE(home().adReloadTimer().isActive());

    // Each task page lists its own kind with its third column and buttons.
    EXPECT_EQ(
        allRows(*page(1).list()),
        (QList<QStringList>{{QStringLiteral("起床"), QStringLiteral("[一次]2024-01-02 07:30:00"),
                             QStringLiteral("2023-12-30 10:00:00"), QStringLiteral("修改|删除")}}));
    EXPECT_EQ(rowTexts(*page(2).list(), 0)[2], QStringLiteral("backup"));
    EXPECT_EQ(rowTexts(*page(3).list(), 0)[0], QStringLiteral("下班"));
    // The action cell is a list of captions drawn in red, not plain text; click() relies on the
    // captions being separate targets.
    const auto* cell = page(1).list()->GetCell(0, 3);
    EXPECT_EQ(cell->nType, velmora::controls::kCellButtonList);
    EXPECT_EQ(cell->clrText, QColor(255, 0, 0));
    w.OnExit();
}

// The three pages' fixed parts.
TEST_F(TaskPagesTest, EachPageHasItsColumnsAndAddButton) {
    // What differs between the pages. The tab number and the kind aren't the same thing: tab 3
    // shows kind 4.
    struct Case {
        int tab;
        int clockType;
        const char16_t* add;
        QStringList captions;
        QList<int> widths;
    };
    const QList<Case> cases = {
        {1,
         1,
         u"添加闹钟",
         {u"任务名称"_qs, u"到期时间"_qs, u"创建时间"_qs, u"操作"_qs},
         {80, 225, 130, 100}},
        {2,
         2,
         u"新建",
         {u"任务名称"_qs, u"到期时间"_qs, u"目标程序"_qs, u"操作"_qs},
         {80, 225, 130, 100}},
        {3,
         4,
         u"添加关机",
         {u"任务名称"_qs, u"到期时间"_qs, u"创建时间"_qs, u"操作"_qs},
         {80, 230, 125, 100}},
    };
    start();
    for (const Case& c : cases) {
        CTaskListPage& p = page(c.tab);
        SCOPED_TRACE(c.tab);
        EXPECT_EQ(p.clockType(), c.clockType);
        auto* add = p.findChild<velmora::controls::CButtonEx*>(QStringLiteral("id1004"));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->text(), QString::fromUtf16(c.add));
        EXPECT_TRUE(add->isVisible());  // no task of the kind: empty list, add offered
        EXPECT_EQ(p.list()->GetItemCount(), 0);
        // A page starts in active mode; this is the button that brings it back from the expired
        // list.
        EXPECT_TRUE(p.findChild<QRadioButton*>(QStringLiteral("id1007"))->isChecked());
        int total = 0;
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(p.list()->model()->headerData(column, Qt::Horizontal).toString(),
                      c.captions[column]);
            // Wider only where the caption needs it, and all on the page.
            const int width = p.list()->horizontalHeader()->sectionSize(column);
            EXPECT_GE(width, c.widths[column]);
            // The first column may grow from 80 to 130 pixels for its caption, while the others
            // must have exactly the width given.
            EXPECT_LE(width, column == 0 ? 130 : c.widths[column]);
            total += width;
        }
        // The given widths add up to 535 on each page, so with the first column at its widest the
        // total is 585, which still has to fit without scrolling sideways.
        EXPECT_LE(total, p.list()->viewport()->width());
        // The top 40 pixels are left to the buttons, and the list takes the rest of the page.
        EXPECT_EQ(p.list()->geometry(), QRect(0, 40, p.width(), p.height() - 40));
    }
    window->OnExit();
}

TEST_F(TaskPagesTest, ProgramColumnShowsTheFileNameOfThePath) {
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("C:\\Tools\\run.exe"), QStringLiteral("run.exe")},
        {QStringLiteral("/opt/tools/run.sh"), QStringLiteral("run.sh")},
        {QStringLiteral("notepad"), QStringLiteral("notepad")},  // no separator: whole path
        {QString(), QString()},
    };
    for (const auto& [path, shown] : cases) {
        // The path is also the task's name, so the last case has both of them empty and must still
        // get a row.
        addRow(with(row(2, path, TaskCodes::kDaily, "2024-01-01 21:00:00"),
                    QStringLiteral("appPath"), path));
    }
    start();
    CListCtrlCn& list = *page(2).list();
    ASSERT_EQ(list.GetItemCount(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        // Item i is compared with the i-th row added, so the test also needs the page to keep the
        // order of the database.
        EXPECT_EQ(list.GetItemText(i, 2), cases[i].second) << cases[i].first.toStdString();
    }
    window->OnExit();
}

// Two of the four rows qualify for the expired alarm list: one is still active and one is a
// power-off task. The daily one shows that the state decides, not whether the task repeats.
TEST_F(TaskPagesTest, ExpiredModeListsDoneTasksOfTheKindAndSwitchesBack) {
    addRow(row(1, QStringLiteral("有效"), TaskCodes::kOnce, "2024-01-02 07:30:00"));
    addRow(row(1, QStringLiteral("过期一"), TaskCodes::kOnce, "2023-12-01 07:00:00", 1));
    addRow(row(4, QStringLiteral("关机过期"), TaskCodes::kOnce, "2023-12-01 07:00:00", 1));
    addRow(row(1, QStringLiteral("过期二"), TaskCodes::kDaily, "2023-12-01 07:00:00", 1));
    start();
    CTaskListPage& p = page(1);
    auto* add = p.findChild<velmora::controls::CButtonEx*>(QStringLiteral("id1004"));

    // A real click on the radio button, so that its connection to the page is tested along with
    // the loading.
    QTest::mouseClick(p.findChild<QRadioButton*>(QStringLiteral("id1008")), Qt::LeftButton);
    EXPECT_TRUE(p.isShowingExpired());
    // New tasks are active ones, so the add button is hidden while the expired list is shown.
    EXPECT_FALSE(add->isVisible());
    ASSERT_EQ(p.list()->GetItemCount(), 2);
    EXPECT_EQ(rowTexts(*p.list(), 0),
              (QStringList{u"过期一"_qs, u"[一次]2023-12-01 07:00:00"_qs, u"2023-12-30 10:00:00"_qs,
                           u"修改并还原|删除"_qs}));
    EXPECT_EQ(rowTexts(*p.list(), 1)[0], QStringLiteral("过期二"));
    // In this mode the first action also restores the task, and click() must be given this longer
    // caption.
    EXPECT_EQ(rowTexts(*p.list(), 1)[3], QStringLiteral("修改并还原|删除"));

    QTest::mouseClick(p.findChild<QRadioButton*>(QStringLiteral("id1007")), Qt::LeftButton);
    EXPECT_FALSE(p.isShowingExpired());
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(allRows(*p.list()),
              (QList<QStringList>{{u"有效"_qs, u"[一次]2024-01-02 07:30:00"_qs,
                                   u"2023-12-30 10:00:00"_qs, u"修改|删除"_qs}}));
    window->OnExit();
}

TEST_F(TaskPagesTest, ExpiredQueryThatCannotRunSaysSo) {
    start();
    // The page is shown while the table still exists, so its first filling works and the one
    // message below comes from LoadExpired().
    CTaskListPage& p = page(3);
    // With the table renamed, the query names a table that isn't there and fails, although the
    // database itself is open.
    sql(QStringLiteral("alter table Clocks rename to Gone"));
    p.LoadExpired();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("无法打开数据库"));
    EXPECT_EQ(messages.shown()[0].caption, QString());
    EXPECT_EQ(p.list()->GetItemCount(), 0);
    // The name is put back before the exit, so that closing the window finds the usual table.
    sql(QStringLiteral("alter table Gone rename to Clocks"));
    window->OnExit();
}

// Add, change and delete through the page's controls keep the home list in step.
TEST_F(TaskPagesTest, AddModifyAndDeleteKeepBothListsInStep) {
    start();
    CTaskListPage& p = page(2);
    int added = 0;
    // Plays both editors in turn: for Add it inserts a task and keeps its ID for the later checks,
    // for any other mode it renames the task and changes its program.
    opener.handler = [&](const FakeOpener::Call& call) {
        if (call.mode == Mode::Add) {
            added = saveAsEditor(with(row(2, u"备份"_qs, TaskCodes::kDaily, "2024-01-01 21:00:00"),
                                      u"appPath"_qs, u"/usr/bin/rsync"_qs));
            return added;
        }
        // The doubled backslashes are C++ escapes; the database gets C:\bin\sync.exe, and the page
        // then shows sync.exe.
        sql(QStringLiteral("update Clocks set clock_name = '同步', appPath = 'C:\\bin\\sync.exe' "
                           "where ID = %1")
                .arg(call.id));
        reload(call.id);
        return call.id;
    };
    QTest::mouseClick(p.findChild<velmora::controls::CButtonEx*>(u"id1004"_qs), Qt::LeftButton);
    ASSERT_EQ(opener.calls.size(), 1);
    EXPECT_EQ(opener.calls[0].clockType, TaskCodes::kProgram);
    EXPECT_EQ(opener.calls[0].mode, Mode::Add);
    // There is no task yet, so the page passes -1.
    EXPECT_EQ(opener.calls[0].id, -1);
    ASSERT_EQ(p.list()->GetItemCount(), 1);
    EXPECT_EQ(rowTexts(*p.list(), 0)[2], QStringLiteral("rsync"));
    // The home list has to follow although the add button belongs to another page.
    ASSERT_EQ(homeList().GetItemCount(), 1);
    EXPECT_EQ(homeList().GetItemText(0, 0), QStringLiteral("[执行程序]备份"));

    ASSERT_TRUE(click(p, 0, u"修改"));
    ASSERT_EQ(opener.calls.size(), 2);
    EXPECT_EQ(opener.calls[1].mode, Mode::Modify);
    EXPECT_EQ(opener.calls[1].id, added);
    // The first three columns are compared; the fourth holds the actions, which an edit leaves
    // alone.
    EXPECT_EQ(rowTexts(*p.list(), 0).mid(0, 3),
              (QStringList{u"同步"_qs, u"[每天]21:00:00"_qs, u"sync.exe"_qs}));
    EXPECT_EQ(homeList().GetItemText(0, 0), QStringLiteral("[执行程序]同步"));

    // A cancelled editor changes nothing.
    opener.handler = nullptr;
    ASSERT_TRUE(click(p, 0, u"修改"));
    EXPECT_EQ(p.list()->GetItemCount(), 1);

    // "No" keeps the task; "Yes" deletes it everywhere.
    ASSERT_TRUE(click(p, 0, u"删除"));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("确认删除？"));
    EXPECT_EQ(messages.shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(p.list()->GetItemCount(), 1);
    // Has to be set before the click, because the question is asked and answered while the click
    // is handled.
    messages.setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(click(p, 0, u"删除"));
    EXPECT_EQ(p.list()->GetItemCount(), 0);
    EXPECT_EQ(homeList().GetItemCount(), 0);
    // A delete has four places to reach: the page's list, the home list, the manager and the
    // database.
    EXPECT_EQ(manager().FindById(added), nullptr);
    EXPECT_FALSE(rowExists(added));
    window->OnExit();
}

// Restoring takes the task off the expired list and puts it on the home list in one step, without
// loading either again.
TEST_F(TaskPagesTest, RestoringMovesAnExpiredTaskBackToTheHomeList) {
    const int done = addRow(row(4, u"停机"_qs, TaskCodes::kOnce, "2023-12-01 23:00:00", 1));
    const int other = addRow(row(4, u"旧机"_qs, TaskCodes::kOnce, "2023-12-01 22:00:00", 1));
    start();
    CTaskListPage& p = page(3);
    p.LoadExpired();
    ASSERT_EQ(p.list()->GetItemCount(), 2);
    opener.handler = [&](const FakeOpener::Call& call) {
        // Both changes are needed to make the task active again: state 0, and a stop date that
        // lies ahead of the test's clock.
        sql(QStringLiteral("update Clocks set state = 0, stop_date = '2024-01-05 23:00:00' "
                           "where ID = %1")
                .arg(call.id));
        reload(call.id);
        return call.id;
    };
    ASSERT_TRUE(click(p, 0, u"修改并还原"));
    ASSERT_EQ(opener.calls.size(), 1);
    EXPECT_EQ(opener.calls[0].mode, Mode::Restore);
    // Item 0 is the row added first, so the page lists expired tasks in that order.
    EXPECT_EQ(opener.calls[0].id, done);
    EXPECT_EQ(allRows(*p.list()).size(), 1);  // off the expired list at once
    ASSERT_EQ(homeList().GetItemCount(), 1);
    EXPECT_EQ(rowTexts(homeList(), 0),
              (QStringList{u"[关机]停机"_qs, u"[一次]2024-01-05 23:00:00"_qs}));
    // The page was still in expired mode, so its active list has to be loaded to see the restored
    // task there.
    p.LoadActive();
    EXPECT_EQ(p.list()->GetItemText(0, 0), QStringLiteral("停机"));

    // Deleting an expired row removes its database row; the home list has none.
    p.LoadExpired();
    messages.setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(click(p, 0, u"删除"));
    EXPECT_EQ(p.list()->GetItemCount(), 0);
    EXPECT_FALSE(rowExists(other));
    // The restored task stays on the home list; deleting the other one must not touch it.
    EXPECT_EQ(homeList().GetItemCount(), 1);
    window->OnExit();
}

// Imported tasks keep their IDs, 0 and negative ones included: after "修改"
// and "修改并还原" their rows follow the saved task as any other's do.
TEST_F(TaskPagesTest, TasksWithIdZeroOrBelowFollowModifyAndRestore) {
    for (const int id : {0, -7}) {
        SCOPED_TRACE(id);
        // Gives -100 for 0 and -107 for -7. None of the four IDs is -1, which findRow() returns
        // when there is no such row.
        const int expired = id - 100;
        addRow(with(row(1, u"闹钟"_qs, TaskCodes::kDaily, "2024-01-01 07:00:00"), u"ID"_qs, id));
        addRow(with(row(1, u"旧的"_qs, TaskCodes::kOnce, "2023-12-01 07:00:00", 1), u"ID"_qs,
                    expired));
        start();
        CTaskListPage& p = page(1);
        // The opener belongs to the fixture and outlives both windows, so the calls of the first
        // round have to go before they are counted again.
        opener.calls.clear();
        opener.handler = [&](const FakeOpener::Call& call) {
            // One statement serves both actions: it appends "改" to the name, as in "闹钟改", and sets
            // state 0, which changes nothing for the active task and restores the expired one.
            sql(QStringLiteral("update Clocks set clock_name = clock_name || '改', state = 0, "
                               "stop_date = '2024-01-05 07:00:00' where ID = %1")
                    .arg(call.id));
            reload(call.id);
            return call.id;
        };
        // Rows are looked up by ID in both lists, so the test doesn't depend on where they are
        // sorted in.
        const int item = taskrows::findRow(*p.list(), id);
        ASSERT_GE(item, 0);
        ASSERT_TRUE(click(p, item, u"修改"));
        ASSERT_EQ(opener.calls.size(), 1);
        EXPECT_EQ(opener.calls[0].id, id);
        EXPECT_EQ(p.list()->GetItemText(taskrows::findRow(*p.list(), id), 0), u"闹钟改"_qs);
        // The home list has to find the row by the same ID, and a check such as "ID above 0" in
        // either page would leave the old name here.
        EXPECT_EQ(homeList().GetItemText(taskrows::findRow(homeList(), id), 0), u"[闹钟]闹钟改"_qs);

        p.LoadExpired();
        const int expiredItem = taskrows::findRow(*p.list(), expired);
        ASSERT_GE(expiredItem, 0);
        ASSERT_TRUE(click(p, expiredItem, u"修改并还原"));
        EXPECT_EQ(taskrows::findRow(*p.list(), expired), -1);  // off the expired list
        const int restored = taskrows::findRow(homeList(), expired);
        ASSERT_GE(restored, 0);
        EXPECT_EQ(homeList().GetItemText(restored, 0), u"[闹钟]旧的改"_qs);
        // Closes this round's window before the next round adds its rows and opens another.
        window->OnExit();
    }
}

// Started in the tray, the home list is filled when first shown: a countdown
// that ran out before is not on it, and postponing it does not bring it back.
TEST_F(TaskPagesTest, CountdownsThatRanOutStayOffTheHomeList) {
    const int countdown = addRow(row(5, u"泡面"_qs, TaskCodes::kOnce, "2024-01-01 00:00:03"));
    addRow(row(1, u"起床"_qs, TaskCodes::kOnce, "2024-01-02 07:30:00"));
    CalarmdeskDlg::Options o = options();
    o.editors = &opener;
    o.actions = &actions;
    // Keeps the window in the tray, so that the countdown can run out before the home list has
    // been filled.
    o.startHidden = true;
    CalarmdeskDlg& w = open(o);
    w.FinishStartup();
    velmora::test::spinFor(1200);  // the scheduler has seen 00:00:00
    clock.set(at("2024-01-01 00:00:03"));
    // Running out is a mark on the task and doesn't remove it: activeRow() must still find it
    // here, since its result is used without a check.
    ASSERT_TRUE(waitUntil([&] { return taskrows::activeRow(manager(), countdown)->ranOut; }));

    w.ShowMainWindow();
    const QList<QStringList> onlyTheAlarm = {{u"[闹钟]起床"_qs, u"[一次]2024-01-02 07:30:00"_qs}};
    EXPECT_EQ(allRows(homeList()), onlyTheAlarm);
    // The delay itself succeeds and sends its change to the lists, but a change must not add a row
    // that the home list had left out.
    ASSERT_TRUE(manager().DelayById(countdown, 5));
    EXPECT_EQ(allRows(homeList()), onlyTheAlarm);
    w.OnExit();
}

// A database that refuses the delete: the user is told, every list and the
// scheduled task stay as they were.
TEST_F(TaskPagesTest, RefusedDeleteKeepsTheRowAndTheTask) {
    // One way of making the database refuse a delete, how to undo it, and the text the user gets
    // for it.
    struct Case {
        const char* name;
        std::function<void()> refuse;
        std::function<void()> allow;
        const char16_t* reason;
    };
    // The second case's functions hold a reference to this name, so it has to live as long as the
    // list of cases.
    const QString lockName = QStringLiteral("pages-locker");
    const QList<Case> cases = {
        {"read-only", [this] { sql(QStringLiteral("PRAGMA query_only = 1")); },
         [this] { sql(QStringLiteral("PRAGMA query_only = 0")); },
         u"删除失败！\r\n错误原因：数据文件现在是只读的"},
        {"locked",
         [&] {
             // A second connection to the same file stands for another program. Its exclusive
             // transaction stays open after this function ends, because Qt keeps the connection
             // under its name.
             QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
             db.setDatabaseName(manager().store().filePath());
             ASSERT_TRUE(db.open());
             QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
         },
         [&] {
             {
                 // The inner block ends the life of this handle before removeDatabase(), which Qt
                 // requires: no copy of a connection may be in use when it is removed.
                 QSqlDatabase db = QSqlDatabase::database(lockName);
                 QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                 db.close();
             }
             QSqlDatabase::removeDatabase(lockName);
         },
         u"删除失败！\r\n错误原因：数据文件正被其他程序占用"},
    };
    const int id = addRow(row(1, u"起床"_qs, TaskCodes::kDaily, "2024-01-01 07:00:00"));
    start();
    CTaskListPage& p = page(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the count afresh, so that the indexes below hold for both cases.
        messages.clear();
        c.refuse();
        messages.setNextAnswer(QMessageBox::Yes);
        ASSERT_TRUE(click(p, 0, u"删除"));
        // Lifted before the checks, since rowExists() has to read the database and the next case
        // needs it working.
        c.allow();
        // The first message is the question, the second the reason for the failure.
        ASSERT_EQ(messages.shown().size(), 2);
        EXPECT_EQ(messages.shown()[1].text, QString::fromUtf16(c.reason));
        EXPECT_EQ(p.list()->GetItemCount(), 1);
        EXPECT_EQ(homeList().GetItemCount(), 1);
        // A manager that dropped its task before the database agreed would fail here, with a row
        // left that nothing schedules.
        EXPECT_NE(manager().FindById(id), nullptr);
        EXPECT_TRUE(rowExists(id));
    }
    window->OnExit();
}

// The tasks' own changes reach the lists: postponed, completed, a countdown
// that ran out.
TEST_F(TaskPagesTest, EngineSignalsKeepTheRowsCurrent) {
    const int alarm = addRow(row(1, u"开会"_qs, TaskCodes::kOnce, "2024-01-01 09:00:00"));
    const int countdown = addRow(row(5, u"考试"_qs, TaskCodes::kOnce, "2024-01-01 00:00:03"));
    start();
    CTaskListPage& alarms = page(1);

    // The delay is in minutes: 09:00 becomes 09:10, in both lists.
    ASSERT_TRUE(manager().DelayById(alarm, 10));
    EXPECT_EQ(homeList().GetItemText(0, 1), QStringLiteral("[一次]2024-01-01 09:10:00"));
    EXPECT_EQ(alarms.list()->GetItemText(0, 1), QStringLiteral("[一次]2024-01-01 09:10:00"));

    // A countdown leaves the home list when it falls due.
    QSignalSpy due(&manager(), &CClockManager::taskDue);
    // Real time passes before the clock is moved, so that the scheduler has looked at the start
    // time first and then meets the due second.
    velmora::test::spinFor(1100);
    clock.set(at("2024-01-01 00:00:03"));
    // The scheduler works in its own time, so the signal is awaited for up to 5 seconds instead of
    // being expected at once.
    ASSERT_TRUE(waitUntil([&] { return due.count() == 1; }, 5000));
    EXPECT_EQ(due[0][0].toInt(), countdown);
    EXPECT_EQ(allRows(homeList()).size(), 1);
    EXPECT_NE(manager().FindById(countdown), nullptr);  // still on its own page

    // Completing while the expired list shows leaves that list alone.
    alarms.LoadExpired();
    // Taken before completing, because the comparison is about the list not changing, whatever it
    // holds. The finished alarm would appear in it at the next load.
    const int expiredRows = alarms.list()->GetItemCount();
    ASSERT_TRUE(manager().CompleteById(alarm));
    EXPECT_EQ(alarms.list()->GetItemCount(), expiredRows);
    // The countdown left when it fell due and the alarm leaves now, so nothing remains.
    EXPECT_EQ(homeList().GetItemCount(), 0);
    window->OnExit();
}

// Only the home tab is filled at start; another tab fills its list when it is
// first shown, with every task as it is then, whatever changed meanwhile.
TEST_F(TaskPagesTest, HiddenTabsFillTheirListsWhenFirstShown) {
    const int meeting = addRow(row(1, u"开会"_qs, TaskCodes::kOnce, "2024-01-01 09:00:00"));
    const int wakeUp = addRow(row(1, u"起床"_qs, TaskCodes::kOnce, "2024-01-01 07:00:00"));
    addRow(with(row(2, u"备份"_qs, TaskCodes::kDaily, "2024-01-01 21:00:00"), u"appPath"_qs,
                u"/usr/bin/backup"_qs));
    const int power = addRow(row(4, u"下班"_qs, TaskCodes::kDaily, "2024-01-01 18:00:00"));
    addRow(row(5, u"考试"_qs, TaskCodes::kOnce, "2024-01-03 09:00:00"));
    start();
    ASSERT_EQ(homeList().GetItemCount(), 5);
    // The pages as they are, not shown.
    const auto taskPage = [&](int index) {
        return qobject_cast<CTaskListPage*>(window->page(index));
    };
    CTaskListPage& alarms = *taskPage(1);
    auto& countDowns = *qobject_cast<CCountDownDlg*>(window->page(4));
    for (int index = 1; index <= 3; ++index) {
        EXPECT_FALSE(taskPage(index)->isVisible()) << index;
        EXPECT_EQ(taskPage(index)->list()->GetItemCount(), 0) << index;
    }
    EXPECT_EQ(countDowns.list()->GetItemCount(), 0);

    // Changes while the tabs are hidden: postponed, completed, added (with the
    // page told, as its add button does), changed from the home tab, a
    // countdown started, and the countdowns' per-second refresh.
    ASSERT_TRUE(manager().DelayById(meeting, 10));
    ASSERT_TRUE(manager().CompleteById(wakeUp));
    const int added = saveAsEditor(row(1, u"喝水"_qs, TaskCodes::kDaily, "2024-01-01 10:00:00"));
    // The page must ignore this while it is unfilled; otherwise the task would appear twice once
    // the full list is loaded.
    alarms.InsertRow(added);
    home().InsertRow(added);
    opener.handler = [&](const FakeOpener::Call& call) {
        sql(QStringLiteral("update Clocks set clock_name = '改过' where ID = %1").arg(call.id));
        reload(call.id);
        return call.id;
    };
    // Called on the hidden page itself, which has to open the editor and update the home list
    // without a row of its own.
    taskPage(3)->OnModify(power);
    const std::optional<int> created =
        countDowns.CreateCountdown(u"泡面"_qs, clock.wallNow().addSecs(180));
    ASSERT_TRUE(created.has_value());
    const int noodles = *created;
    // The task pointer is used only while the manager's list is locked, and the text is copied out
    // before the lock ends. The ID must be that of a countdown, as the cast isn't checked.
    const auto remainOf = [&](int id) {
        const std::lock_guard lock(manager().listMutex());
        return dynamic_cast<const CClockCountDown*>(manager().FindById(id))->remainText();
    };
    // Read before the clock moves, as the mark by which the later waits see that the countdown has
    // been refreshed.
    const QString atStart = remainOf(noodles);
    velmora::test::spinFor(1100);
    clock.advance(2);
    // Makes sure that the refresh really took place, so that the empty lists below aren't empty
    // just for want of one.
    ASSERT_TRUE(waitUntil([&] { return remainOf(noodles) != atStart; }, 3000));
    velmora::test::spinFor(300);  // the page's queued refresh
    for (int index = 1; index <= 3; ++index) {
        EXPECT_EQ(taskPage(index)->list()->GetItemCount(), 0) << index;
    }
    EXPECT_EQ(countDowns.list()->GetItemCount(), 0);
    // Five at the start, less the completed alarm, plus the added one and the new countdown: 5 - 1
    // + 1 + 1 = 6.
    EXPECT_EQ(homeList().GetItemCount(), 6);

    // The first showing. The postponed time is there, the completed alarm isn't, and the added
    // task has one row in spite of the earlier InsertRow().
    EXPECT_EQ(allRows(*page(1).list()),
              (QList<QStringList>{
                  {u"开会"_qs, u"[一次]2024-01-01 09:10:00"_qs, u"2023-12-30 10:00:00"_qs,
                   u"修改|删除"_qs},
                  {u"喝水"_qs, u"[每天]10:00:00"_qs, u"2023-12-30 10:00:00"_qs, u"修改|删除"_qs},
              }));
    EXPECT_EQ(rowTexts(*page(2).list(), 0)[2], QStringLiteral("backup"));
    ASSERT_EQ(page(3).list()->GetItemCount(), 1);
    EXPECT_EQ(page(3).list()->GetItemText(0, 0), QStringLiteral("改过"));
    window->tab()->SetCurSel(4);
    ASSERT_TRUE(countDowns.isVisible());
    CListCtrlCn& shown = *countDowns.list();
    ASSERT_EQ(shown.GetItemCount(), 2);
    EXPECT_EQ(shown.GetItemText(0, CCountDownDlg::kColumnTitle), QStringLiteral("考试"));
    EXPECT_EQ(shown.GetItemText(1, CCountDownDlg::kColumnTitle), QStringLiteral("泡面"));
    // The clock stands still between the two reads, so this text and the one in the list can be
    // compared directly.
    const QString current = remainOf(noodles);
    EXPECT_NE(current, atStart);
    EXPECT_EQ(shown.GetItemText(1, CCountDownDlg::kColumnRemain), current);
    // Shown once, the list follows the refresh again.
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return remainOf(noodles) != current; }, 3000));
    // The page follows the manager a little later, so the list is polled too. The manager's text
    // is read anew on each try, which keeps the two from being compared at different seconds.
    EXPECT_TRUE(waitUntil(
        [&] { return shown.GetItemText(1, CCountDownDlg::kColumnRemain) == remainOf(noodles); },
        3000));
    window->OnExit();
}

// Started in the tray, not even the home tab is shown: its list fills when the
// window first opens, as it is then.
TEST_F(TaskPagesTest, StartInTheTrayFillsTheHomeListWhenTheWindowFirstOpens) {
    const int meeting = addRow(row(1, u"开会"_qs, TaskCodes::kOnce, "2024-01-01 09:00:00"));
    const int wakeUp = addRow(row(1, u"起床"_qs, TaskCodes::kOnce, "2024-01-01 07:00:00"));
    CalarmdeskDlg::Options o = options();
    o.editors = &opener;
    o.actions = &actions;
    o.startHidden = true;
    CalarmdeskDlg& w = open(o);
    w.FinishStartup();
    ASSERT_FALSE(home().isVisible());
    EXPECT_EQ(homeList().GetItemCount(), 0);

    // The same kinds of change as with a hidden tab, but now for the home list: one postponed, one
    // completed, one added.
    ASSERT_TRUE(manager().DelayById(meeting, 10));
    ASSERT_TRUE(manager().CompleteById(wakeUp));
    const int added = saveAsEditor(row(1, u"喝水"_qs, TaskCodes::kDaily, "2024-01-01 10:00:00"));
    home().InsertRow(added);
    // InsertRow() on a list that hasn't been filled must leave it empty, or the window would first
    // open with a partial list.
    EXPECT_EQ(homeList().GetItemCount(), 0);

    w.ShowMainWindow();
    ASSERT_TRUE(home().isVisible());
    // Two rows from three tasks: the completed alarm is gone, and the added one isn't doubled by
    // the filling.
    EXPECT_EQ(allRows(homeList()),
              (QList<QStringList>{{u"[闹钟]开会"_qs, u"[一次]2024-01-01 09:10:00"_qs},
                                  {u"[闹钟]喝水"_qs, u"[每天]10:00:00"_qs}}));
    w.OnExit();
}

TEST_F(TaskPagesTest, DoubleClickOnAHomeRowOpensTheEditorOfItsKind) {
    const int alarm = addRow(row(1, u"开会"_qs, TaskCodes::kDaily, "2024-01-01 09:00:00"));
    const int power = addRow(row(4, u"下班"_qs, TaskCodes::kDaily, "2024-01-01 18:00:00"));
    const int countdown = addRow(row(5, u"考试"_qs, TaskCodes::kOnce, "2024-01-03 09:00:00"));
    start();
    CFirstPageDlg& h = home();
    // Countdowns don't go through the task editor: the home page sends this signal with the ID and
    // leaves the editing to its receiver.
    QSignalSpy countDownEdit(&h, &CFirstPageDlg::editCountDownRequested);
    opener.handler = [&](const FakeOpener::Call& call) {
        sql(QStringLiteral("update Clocks set clock_name = '改过' where ID = %1").arg(call.id));
        reload(call.id);
        return call.id;
    };
    // Finds the row again for each use, because an edit or another task leaving may have moved it.
    const auto doubleClick = [&](int id) {
        const int item = taskrows::findRow(homeList(), id);
        const QPoint centre = homeList().visualRect(homeList().model()->index(item, 0)).center();
        // The view takes a double click only on the row its press went to.
        QTest::mouseClick(homeList().viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(homeList().viewport(), Qt::LeftButton, {}, centre);
    };
    doubleClick(power);
    ASSERT_EQ(opener.calls.size(), 1);
    EXPECT_EQ(opener.calls[0].clockType, TaskCodes::kPowerOff);
    EXPECT_EQ(opener.calls[0].mode, Mode::Modify);
    EXPECT_EQ(opener.calls[0].id, power);
    EXPECT_EQ(homeList().GetItemText(taskrows::findRow(homeList(), power), 0), u"[关机]改过"_qs);
    // The power-off page shows the new name as well; looking at it through page() leaves the home
    // tab.
    EXPECT_EQ(page(3).list()->GetItemText(0, 0), QStringLiteral("改过"));
    // Back to the home tab, since the next double click needs a visible list.
    window->tab()->SetCurSel(kHome);

    doubleClick(countdown);
    ASSERT_EQ(countDownEdit.count(), 1);
    EXPECT_EQ(countDownEdit[0][0].toInt(), countdown);

    // A row whose task is no longer active opens nothing.
    manager().RemoveById(alarm);
    doubleClick(alarm);
    // -1 is what a list gives for a click below its last row. The count stays at 1 because the
    // countdown went by signal and these last two open nothing.
    h.OnListDoubleClick(-1);
    EXPECT_EQ(opener.calls.size(), 1);
    window->OnExit();
}

TEST_F(TaskPagesTest, SortingByAColumnKeepsRowsFoundById) {
    // Added first but neither first nor last by name, so that its row number after sorting differs
    // from the one it was filed under.
    const int b = addRow(row(1, u"b"_qs, TaskCodes::kDaily, "2024-01-01 09:00:00"));
    addRow(row(1, u"c"_qs, TaskCodes::kDaily, "2024-01-01 08:00:00"));
    addRow(row(1, u"a"_qs, TaskCodes::kDaily, "2024-01-01 07:00:00"));
    start();
    CListCtrlCn& list = *page(1).list();
    // Reads the names from the list as sorted at the time of the call.
    const auto names = [&] {
        QStringList shown;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            shown << list.GetItemText(i, 0);
        }
        return shown;
    };
    QHeaderView* header = list.horizontalHeader();
    // A point inside the first caption, 10 pixels from its left edge and halfway down, in the
    // coordinates of the header's viewport, which takes the clicks.
    const QPoint caption(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(names(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    // The same caption again turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(names(), (QStringList{u"c"_qs, u"b"_qs, u"a"_qs}));

    ASSERT_TRUE(manager().DelayById(b, 5));  // daily: the time moves
    // In the descending order b is item 1. A page that remembered row numbers from the filling
    // would have changed item 0, which is c.
    EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("[每天]09:05:00"));
    ASSERT_TRUE(manager().CompleteById(b));
    // The right row must go, and the others keep their sorted order.
    EXPECT_EQ(names(), (QStringList{u"c"_qs, u"a"_qs}));
    window->OnExit();
}

// The clock: dragging moves the main window, a double click starts the
// configured date and time settings, or says that it could not.
TEST_F(TaskPagesTest, ClockDragsTheWindowAndOpensTheDateTimeSettings) {
    velmora::platform::IniFile profile(
        velmora::platform::userProfilePath(QString::fromLatin1(velmora::platform::kAlarmProgram)));
    // Saved before the window opens, so that the setting is in place whenever it is read. The
    // quotes keep "date and time" together as a single argument.
    profile.setValue(u"desktop"_qs, u"datetime_settings"_qs, u"my-settings \"date and time\""_qs);
    ASSERT_TRUE(bool(profile.save()));
    CalarmdeskDlg& w = start();
    AnalogClock* face = home().clockFace();
    ASSERT_TRUE(face->isAnimating());

    const QPoint before = w.pos();
    QTest::mousePress(face, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(face, QPoint(60, 50));
    QTest::mouseRelease(face, Qt::LeftButton, {}, QPoint(60, 50));
    // From (20, 20) to (60, 50) is 40 to the right and 30 down. The release is at the same point
    // of the face and must not move the window any further.
    EXPECT_EQ(w.pos(), before + QPoint(40, 30));

    QStringList started;
    bool starts = true;
    // Replaces the starting of a real program: it notes the command and reports success or failure
    // as `starts` says at that moment.
    home().setSettingsLauncher([&](const QString& program, const QStringList& arguments) {
        started = QStringList{program} + arguments;
        return starts;
    });
    QTest::mouseDClick(face, Qt::LeftButton, {}, QPoint(30, 30));
    // The command line is split into the program and one argument, with the quotes removed.
    EXPECT_EQ(started, (QStringList{u"my-settings"_qs, u"date and time"_qs}));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(w.pos(), before + QPoint(40, 30));  // a double click drags nothing

    // The launcher reads this by reference, so the same one now reports a failure.
    starts = false;
    QTest::mouseDClick(face, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(messages.shown().size(), 1);
    // Just the beginning is checked, which leaves the rest of the message free to change.
    EXPECT_TRUE(messages.shown()[0].text.startsWith(u"无法打开系统的日期和时间设置。"_qs));

    // Hidden with its window, it stops repainting.
    w.hide();
    EXPECT_FALSE(face->isAnimating());
    w.OnExit();
}

// The face sleeps between seconds: its hands move once a second, not in
// frames.
TEST_F(TaskPagesTest, ClockFaceRepaintsOnlyWhenASecondBegins) {
    start();
    AnalogClock* face = home().clockFace();
    ASSERT_TRUE(face->isAnimating());
    // Counts the paint events that reach the face. Returning false passes them on, so the face
    // draws as usual.
    struct PaintCounter final : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Lets the painting that comes with opening the window finish before the count starts.
    velmora::test::spinFor(100);
    face->installEventFilter(&counter);
    velmora::test::spinFor(2500);
    face->removeEventFilter(&counter);
    // Any 2.5 seconds contain the start of two or three whole seconds. The upper limit allows one
    // more repaint from elsewhere, while drawing in frames would go far beyond it: 25 a second
    // would make about 62.
    EXPECT_GE(counter.paints, 2);
    EXPECT_LE(counter.paints, 4);
    window->OnExit();
}

TEST_F(TaskPagesTest, AdPanelReloadsOnceANightAtTheDrawnMinute) {
    start();
    CFirstPageDlg& h = home();
    // Counts the panel's navigations, which is how a reload can be seen from outside.
    QSignalSpy navigated(h.adPanel(), &velmora::web::WebPanel::navigationChecked);
    clock.set(at("2024-01-01 00:30:00"));
    // The timer's handler is called directly, so the test needn't wait a minute for a tick. Half
    // past midnight is outside the hour for reloading, and after this tick a minute from 0 to 29
    // must be drawn.
    h.OnTimer(CFirstPageDlg::TIMER_AD_RELOAD);
    const int minute = CFirstPageDlg::reloadMinute();
    ASSERT_GE(minute, 0);
    ASSERT_LT(minute, 30);
    velmora::test::spinFor(300);
    // Whatever the panel was still loading from the start must not count as a reload.
    navigated.clear();

    // The right hour but another minute. The remainder keeps it in the drawn range: 12 gives
    // 01:13, and 29 gives 01:00.
    clock.set(at("2024-01-01 01:00:00").addSecs(((minute + 1) % 30) * 60));
    h.OnTimer(CFirstPageDlg::TIMER_AD_RELOAD);
    // The right minute but an hour late, so the minute alone mustn't be enough.
    clock.set(at("2024-01-01 02:00:00").addSecs(minute * 60));
    h.OnTimer(CFirstPageDlg::TIMER_AD_RELOAD);
    velmora::test::spinFor(300);
    EXPECT_EQ(navigated.count(), 0);

    // Hour and minute both fit now: with 12 drawn this is 01:12.
    clock.set(at("2024-01-01 01:00:00").addSecs(minute * 60));
    h.OnTimer(CFirstPageDlg::TIMER_AD_RELOAD);
    // The tick that reloads doesn't draw a new minute.
    EXPECT_EQ(CFirstPageDlg::reloadMinute(), minute);
    EXPECT_TRUE(waitUntil([&] { return navigated.count() == 1; }, 5000));
    window->OnExit();
}

// From the user's side: an alarm added on the alarm tab shows on the home tab,
// falls due, and leaves both lists when it is completed.
TEST_F(TaskPagesTest, AnAddedAlarmFiresAndLeavesBothListsWhenCompleted) {
    CalarmdeskDlg& w = start();
    // Saves the same alarm whatever the call asks for; the test presses just the add button. It is
    // due three seconds after the clock's start.
    opener.handler = [&](const FakeOpener::Call&) {
        return saveAsEditor(with(row(1, u"喝水"_qs, TaskCodes::kOnce, "2024-01-01 00:00:03"),
                                 u"clock_content"_qs, u"一杯"_qs));
    };
    CTaskListPage& alarms = page(1);
    QTest::mouseClick(alarms.findChild<velmora::controls::CButtonEx*>(u"id1004"_qs),
                      Qt::LeftButton);
    ASSERT_EQ(alarms.list()->GetItemCount(), 1);
    // The row carries its task's ID as user data, so the test learns it from the list as the page
    // does.
    const int id = int(alarms.list()->GetItemData(0)->dwUserData);
    ASSERT_EQ(homeList().GetItemCount(), 1);
    EXPECT_EQ(rowTexts(homeList(), 0),
              (QStringList{u"[闹钟]喝水"_qs, u"[一次]2024-01-01 00:00:03"_qs}));

    // Listens to the window instead of the manager, so the path from the scheduler through the
    // window to the alert is covered.
    QSignalSpy due(&w, &CalarmdeskDlg::alertRequested);
    velmora::test::spinFor(1100);
    clock.set(at("2024-01-01 00:00:03"));
    ASSERT_TRUE(waitUntil([&] { return due.count() == 1; }, 5000));
    // The signal's first argument is the ID of the task to alert for.
    EXPECT_EQ(due[0][0].toInt(), id);
    EXPECT_EQ(homeList().GetItemCount(), 1);  // until the user finishes it

    ASSERT_TRUE(manager().CompleteById(id));  // the alert window's "完成"
    EXPECT_EQ(alarms.list()->GetItemCount(), 0);
    EXPECT_EQ(homeList().GetItemCount(), 0);
    w.OnExit();
}

}  // namespace
