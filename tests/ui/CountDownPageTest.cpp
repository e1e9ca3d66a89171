/*
 * Tests the countdown page at two levels. CountDownPageTest puts the page on the engine fixture's
 * manager, moves a manual clock and calls the scheduler by hand, so each second is under the
 * test's control; its checks compare the rows with the manager's tasks and the stored table.
 * CountDownTabTest opens the main window, whose scheduler runs by itself, and therefore waits for
 * results. In both, a countdown starts in the quick bar or the store, the scheduler updates its
 * row, and reaching its end raises the due signal.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <array>

#include "alarmdesk/engine/CClockCountDown.h"
#include "alarmdesk/engine/TickThread.h"
#include "alarmdesk/ui/editors/CountdownRecord.h"
#include "alarmdesk/ui/pages/CCountDownDlg.h"
#include "engine/EngineFixture.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/ListClicks.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"
#include "ui/PageTestSupport.h"

using pagetest::child;
using velmora::test::clickListCaption;
using velmora::test::waitUntil;

namespace {

class CountDownPageTest : public EngineFixture {
protected:
    // The base part goes first because the page is built on its manager. The window must be
    // exposed before clicks, focus and visibility can be tested.
    void SetUp() override {
        EngineFixture::SetUp();
        page = std::make_unique<CCountDownDlg>(manager);
        page->setEditorOpener(&opener);
        page->resize(600, 270);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    // Fills the quick bar and presses "开始".
    void start(const QString& title, std::array<const char*, 4> fields) {
        child<QLineEdit>(*page, "id1006")->setText(title);
        // In the order of the fields array: days, hours, minutes, seconds. setEditText puts in
        // free text, so values the drop-down does not offer can be typed.
        const char* boxes[] = {"id1018", "id1019", "id1020", "id1021"};
        for (int i = 0; i < 4; ++i) {
            child<QComboBox>(*page, boxes[i])->setEditText(QString::fromUtf8(fields[i]));
        }
        QTest::mouseClick(child<QPushButton>(*page, "id1047"), Qt::LeftButton);
    }

    // Goes from the row through the task id in its user data to the manager's task. Null means
    // that the row has no data, the id is unknown or the task is of another kind.
    const CClockCountDown* countdown(int row) const {
        const auto* data = page->list()->GetItemData(row);
        return data ? dynamic_cast<const CClockCountDown*>(manager.FindById(int(data->dwUserData)))
                    : nullptr;
    }

    QString cell(int row, int column) const { return page->list()->GetItemText(row, column); }
    QColor remainColour(int row) const {
        return page->list()->GetCell(row, CCountDownDlg::kColumnRemain)->clrText;
    }

    // One scheduler pass at the clock's time; the rows follow once the
    // queued refresh has been handled.
    void pass() {
        scheduler.Pass(clock.now());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The action cell holds several captions, such as 修改|删除, and the click has to land on the
    // given one. Callers assert the result, or a missed click would look like an action without
    // effect.
    bool clickAction(int row, const QString& caption) {
        return clickListCaption(*page->list(), row, CCountDownDlg::kColumnAction, Qt::AlignHCenter,
                                caption);
    }

    // Reads the table past the manager, so a row left behind or never written is seen. A query
    // without a result gives -1, which cannot be mistaken for an empty table.
    int storedRows() {
        QSqlQuery q(manager.store().connection());
        q.exec(QStringLiteral("select count(*) from Clocks"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    velmora::web::MessageBoxRecorder messages;
    pagetest::FakeOpener opener;
    TickThread scheduler{manager};
    // Declared last and so destroyed first, while the opener it points to and the scheduler still
    // exist.
    std::unique_ptr<CCountDownDlg> page;
};

struct QuickBarCase {
    const char* name;
    std::array<const char*, 4> fields;  // days, hours, minutes, seconds as typed
    qint64 seconds;                     // length of the countdown; 0: none is started
    const char* message;                // what the user is told, or null
};

class QuickBarTest : public CountDownPageTest,
                     public ::testing::WithParamInterface<QuickBarCase> {};

// Covers both outcomes of the start button. A refused length must leave list and store empty and
// the typed text in place, so the user can correct it; an accepted one must appear in the row, the
// task and the store, and the bar is reset.
TEST_P(QuickBarTest, StartsCountdownOfTheTypedLength) {
    const QuickBarCase& c = GetParam();
    start(QStringLiteral("考试"), c.fields);

    if (c.message) {
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(messages.shown()[0].caption.isEmpty());
    } else {
        EXPECT_TRUE(messages.shown().isEmpty());
    }
    if (c.seconds == 0) {
        EXPECT_EQ(page->list()->GetItemCount(), 0);
        EXPECT_EQ(storedRows(), 0);
        // The fields keep what was typed.
        EXPECT_EQ(child<QComboBox>(*page, "id1021")->currentText(), QString::fromUtf8(c.fields[3]));
        return;
    }
    ASSERT_EQ(page->list()->GetItemCount(), 1);
    const CClockCountDown* task = countdown(0);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->begin().toText(), QStringLiteral("2024-01-01 00:00:00"));
    // The length is measured between the stored ends, so it holds however the fields were added
    // up.
    EXPECT_EQ(task->begin().secsTo(task->stopDate()), c.seconds);
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnTitle), QStringLiteral("考试"));
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnDue), task->stopDate().toText());
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnAction), QStringLiteral("修改|删除"));
    EXPECT_EQ(storedRows(), 1);
    // The bar is ready for the next one.
    EXPECT_TRUE(child<QLineEdit>(*page, "id1006")->text().isEmpty());
    for (const char* box : {"id1018", "id1019", "id1020", "id1021"}) {
        EXPECT_EQ(child<QComboBox>(*page, box)->currentText(), QStringLiteral("0")) << box;
    }
}

// The fields are summed, not checked one by one: 1 minute and -30 seconds make 30, and 1 day and
// 24 hours make two days, but 1 minute and -60 seconds make 0 and are refused. Of each text the
// leading number counts, so " 2天", "x", an empty field and "+5" give 2 days + 0 + 0 + 5 = 172805
// seconds. A due time that cannot be stored has its own message.
INSTANTIATE_TEST_SUITE_P(
    Lengths, QuickBarTest,
    ::testing::Values(
        QuickBarCase{"AllZero", {{"0", "0", "0", "0"}}, 0, "时间不能小于1秒!"},
        QuickBarCase{"NinetySeconds", {{"0", "0", "0", "90"}}, 90, nullptr},
        QuickBarCase{"MinuteLessThirty", {{"0", "0", "1", "-30"}}, 30, nullptr},
        QuickBarCase{"MinuteLessSixty", {{"0", "0", "1", "-60"}}, 0, "时间不能小于1秒!"},
        QuickBarCase{"DayAndTwentyFourHours", {{"1", "24", "0", "0"}}, 2 * 86400, nullptr},
        QuickBarCase{"NineThousandDays", {{"9999", "0", "0", "0"}}, 9999LL * 86400, nullptr},
        QuickBarCase{"LeadingDigitsOnly", {{" 2天", "x", "", "+5"}}, 2 * 86400 + 5, nullptr},
        QuickBarCase{"PastTheLastStorableYear",
                     {{"99999999999999", "0", "0", "0"}},
                     0,
                     "到期时间超出范围!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing title is shown by a label and by moving the focus, not by a message box. The second
// start shows that the label goes away again once a title is given.
TEST_F(CountDownPageTest, EmptyTitleShowsTheMarkerAndStartsNothing) {
    start(QString(), {"0", "0", "0", "10"});
    EXPECT_TRUE(child<QLabel>(*page, "id1075")->isVisible());
    EXPECT_TRUE(child<QLineEdit>(*page, "id1006")->hasFocus());
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(page->list()->GetItemCount(), 0);

    start(QStringLiteral("泡面"), {"0", "0", "3", "0"});
    EXPECT_FALSE(child<QLabel>(*page, "id1075")->isVisible());
    EXPECT_EQ(page->list()->GetItemCount(), 1);
}

TEST_F(CountDownPageTest, RowsFollowTheSchedulerAndTurnRedWhenDue) {
    QSignalSpy due(&manager, &CClockManager::taskDue);
    start(QStringLiteral("泡面"), {"0", "0", "0", "3"});
    ASSERT_EQ(page->list()->GetItemCount(), 1);
    // Before the first pass the row shows all four units; after a pass the leading zero units are
    // gone, as in 2秒.
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("0天0时0分3秒"));

    clock.advance(1);
    pass();
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("2秒"));
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnTotal), QStringLiteral("3秒"));
    EXPECT_EQ(remainColour(0), QColor(0, 0, 0));

    // 1 + 2 seconds reach the due time exactly, and that already counts as expired.
    clock.advance(2);
    pass();
    EXPECT_EQ(due.count(), 1);
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("已到期"));
    EXPECT_EQ(remainColour(0), QColor(255, 0, 0));
    // The row stays until it is deleted or changed.
    clock.advance(60);
    pass();
    EXPECT_EQ(page->list()->GetItemCount(), 1);
}

// Remaining time is due time minus now, so after 10 of 60 seconds an hour's step back gives 50 +
// 3600 = 3650 seconds, or 1时0分50秒. The total runs from begin to due and stays at one minute.
TEST_F(CountDownPageTest, ClockSetBackCountsTheLongerWayWithoutFiring) {
    QSignalSpy due(&manager, &CClockManager::taskDue);
    start(QStringLiteral("会议"), {"0", "0", "1", "0"});
    clock.advance(10);
    pass();
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("50秒"));

    clock.advance(-3600);
    pass();
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("1时0分50秒"));
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnTotal), QStringLiteral("1分0秒"));
    EXPECT_EQ(remainColour(0), QColor(0, 0, 0));
    EXPECT_EQ(due.count(), 0);
}

TEST_F(CountDownPageTest, ChangingAnExpiredCountdownTurnsItBlackAgain) {
    start(QStringLiteral("泡面"), {"0", "0", "0", "1"});
    // Taken now so that the editor callback can check which task it is asked to change.
    const int id = countdown(0)->id();
    clock.advance(1);
    pass();
    ASSERT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("已到期"));

    QSignalSpy changed(page.get(), &CCountDownDlg::countdownChanged);
    const WallTime newDue = WallTime::fromText(u"2024-01-01 01:00:01");
    // Plays the editor: it writes the new title and due time to the store and returns the id. The
    // page has to pick up the change from the store, as it gets nothing else back.
    opener.countDown = [&](std::optional<int> editing) {
        EXPECT_EQ(editing, id);
        CountdownRecord::update(manager.store(), *editing, QStringLiteral("午饭"), newDue,
                                clock.wallNow());
        return editing;
    };
    ASSERT_TRUE(clickAction(0, QStringLiteral("修改")));
    EXPECT_EQ(opener.calls, 1);
    EXPECT_EQ(changed.count(), 1);
    // Title and due time are checked without a pass, so the edit itself must refresh them; the
    // remaining time is read after the next pass.
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnTitle), QStringLiteral("午饭"));
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnDue), newDue.toText());
    clock.advance(1);
    pass();
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("59分59秒"));
    EXPECT_EQ(remainColour(0), QColor(0, 0, 0));
    // The changed countdown counts from the change.
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnTotal), QStringLiteral("1时0分0秒"));
}

TEST_F(CountDownPageTest, SpecifyAddsWhatTheEditorStoredAndCancelAddsNothing) {
    QSignalSpy added(page.get(), &CCountDownDlg::countdownAdded);
    QPushButton* specify = child<QPushButton>(*page, "id1048");
    // No callback is set yet, so the opener counts the call and the page acts as after a cancelled
    // editor.
    QTest::mouseClick(specify, Qt::LeftButton);
    EXPECT_EQ(opener.calls, 1);
    EXPECT_EQ(page->list()->GetItemCount(), 0);

    opener.countDown = [&](std::optional<int> editing) -> std::optional<int> {
        // Nothing is being edited: this is how the opener tells a new countdown from a change.
        EXPECT_EQ(editing, std::nullopt);
        RecordSet row =
            CountdownRecord::insert(manager.store(), QStringLiteral("春节"),
                                    WallTime::fromText(u"2024-02-10 00:00:00"), clock.wallNow());
        return StoredValue::toInt32(row.value(QStringLiteral("ID")));
    };
    QTest::mouseClick(specify, Qt::LeftButton);
    ASSERT_EQ(page->list()->GetItemCount(), 1);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnDue), QStringLiteral("2024-02-10 00:00:00"));
    // From 2024-01-01 to 2024-02-10 is 31 + 9 = 40 days.
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("40天0时0分0秒"));
    ASSERT_NE(countdown(0), nullptr);
}

// The callback deletes the stored row and still returns its id, as if the row had vanished while
// the editor was open. The page must say so when it finds nothing to reload.
TEST_F(CountDownPageTest, ChangeOfADeletedRowIsReported) {
    start(QStringLiteral("泡面"), {"0", "0", "5", "0"});
    opener.countDown = [&](std::optional<int> editing) {
        manager.store().DeleteClock(*editing);
        return editing;
    };
    ASSERT_TRUE(clickAction(0, QStringLiteral("修改")));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, CCountDownDlg::rowGoneMessage());
}

TEST_F(CountDownPageTest, DeleteAsksThenRemovesRowTaskAndStoredRow) {
    start(QStringLiteral("一"), {"0", "0", "5", "0"});
    start(QStringLiteral("二"), {"0", "0", "6", "0"});
    // Saved before the deletion, after which row 0 belongs to the other countdown.
    const int first = countdown(0)->id();
    QSignalSpy removed(page.get(), &CCountDownDlg::countdownRemoved);

    ASSERT_TRUE(clickAction(0, QStringLiteral("删除")));  // answered No
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("确认删除？"));
    EXPECT_EQ(messages.shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(page->list()->GetItemCount(), 2);

    // The answer is for the next box; without it the recorder answers No, as in the first attempt.
    messages.setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(clickAction(0, QStringLiteral("删除")));
    EXPECT_EQ(page->list()->GetItemCount(), 1);
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnTitle), QStringLiteral("二"));
    EXPECT_EQ(manager.FindById(first), nullptr);
    EXPECT_EQ(storedRows(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].toInt(), first);
    // The remaining row still follows the scheduler.
    clock.advance(1);
    pass();
    // The second countdown had 6 minutes, less the one second just passed.
    EXPECT_EQ(cell(0, CCountDownDlg::kColumnRemain), QStringLiteral("5分59秒"));
}

class CountDownRefusalTest : public CountDownPageTest,
                             public ::testing::WithParamInterface<pagetest::Refusal> {};

// The task must stay in the list, the manager and the store together: removing it from the first
// two while its row remains would bring it back at the next start.
TEST_P(CountDownRefusalTest, RefusedDeleteKeepsEverything) {
    start(QStringLiteral("泡面"), {"0", "0", "5", "0"});
    const int id = countdown(0)->id();
    messages.clear();
    {
        pagetest::WriteRefusal refusal(manager.store().connection(), manager.store().filePath(),
                                       GetParam());
        messages.setNextAnswer(QMessageBox::Yes);
        ASSERT_TRUE(clickAction(0, QStringLiteral("删除")));
    }
    // The first box is the question, the second the failure.
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_TRUE(messages.shown()[1].text.startsWith(CCountDownDlg::deleteFailedMessage()));
    // Longer than the fixed text, so a reason must follow it.
    EXPECT_GT(messages.shown()[1].text.size(), CCountDownDlg::deleteFailedMessage().size());
    EXPECT_EQ(page->list()->GetItemCount(), 1);
    EXPECT_NE(manager.FindById(id), nullptr);
    EXPECT_EQ(storedRows(), 1);
}

// A countdown that cannot be stored must not run either, so list and manager stay empty along with
// the table.
TEST_P(CountDownRefusalTest, RefusedStartAddsNothing) {
    {
        pagetest::WriteRefusal refusal(manager.store().connection(), manager.store().filePath(),
                                       GetParam());
        start(QStringLiteral("泡面"), {"0", "0", "5", "0"});
    }
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_FALSE(messages.shown()[0].text.isEmpty());
    EXPECT_EQ(page->list()->GetItemCount(), 0);
    EXPECT_TRUE(manager.ActiveTasks().empty());
    EXPECT_EQ(storedRows(), 0);
}

// Runs both refusal tests against a read-only and a locked database.
INSTANTIATE_TEST_SUITE_P(Database, CountDownRefusalTest,
                         ::testing::Values(pagetest::Refusal::ReadOnly, pagetest::Refusal::Locked),
                         pagetest::refusalName);

// From the user's side, in the program's main window with its own scheduler:
// a countdown started from the quick bar counts down on the tab and asks for
// its reminder when due.
class CountDownTabTest : public MainWindowFixture {};

TEST_F(CountDownTabTest, QuickBarCountdownCountsDownAndAsksForItsAlert) {
    CalarmdeskDlg& w = open();
    QSignalSpy alert(&w, &CalarmdeskDlg::alertRequested);
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    w.tab()->SetCurSel(4);
    QWidget* tab = w.page(4);
    ASSERT_TRUE(tab->isVisible());
    child<QLineEdit>(*tab, "id1006")->setText(QStringLiteral("泡面"));
    // Just the seconds are typed; the total of 3 seconds relies on the other fields being zero.
    child<QComboBox>(*tab, "id1021")->setEditText(QStringLiteral("3"));
    QTest::mouseClick(child<QPushButton>(*tab, "id1047"), Qt::LeftButton);
    auto* list = child<velmora::controls::CListCtrlCn>(*tab, "id1003");
    ASSERT_EQ(list->GetItemCount(), 1);

    // Moves the clock one second at a time and waits for the row each time, because the window's
    // scheduler follows at its own pace. A jump of two seconds could hide a skipped update.
    for (const char* left : {"2秒", "1秒"}) {
        clock.advance(1);
        ASSERT_TRUE(waitUntil(
            [&] {
                return list->GetItemText(0, CCountDownDlg::kColumnRemain) ==
                       QString::fromUtf8(left);
            },
            3000))
            << left;
    }
    // With 1 second left no reminder may have been requested yet.
    EXPECT_EQ(alert.count(), 0);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return alert.count() == 1; }, 3000));
    const int id = int(list->GetItemData(0)->dwUserData);
    EXPECT_EQ(alert[0][0].toInt(), id);
    // The reminder and the row's text may arrive at different moments, so the text gets a wait of
    // its own.
    ASSERT_TRUE(waitUntil(
        [&] { return list->GetItemText(0, CCountDownDlg::kColumnRemain) == u"已到期"; }, 3000));
}

// Both records are stored before the window opens. One row is expected, so the alarm must be kept
// off this tab.
TEST_F(CountDownTabTest, StartUpListsTheStoredCountdowns) {
    addRow({{QStringLiteral("clock_type"), 5},
            {QStringLiteral("round_type"), 0},
            {QStringLiteral("state"), 0},
            {QStringLiteral("clock_name"), QStringLiteral("春节")},
            {QStringLiteral("start_time"), QStringLiteral("2023-12-31 00:00:00")},
            {QStringLiteral("stop_date"), QStringLiteral("2024-02-10 00:00:00")}});
    addOnceAlarm("2024-01-02 08:00:00");
    CalarmdeskDlg& w = open();
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    w.tab()->SetCurSel(4);  // the tab fills its list when first shown
    auto* list = child<velmora::controls::CListCtrlCn>(*w.page(4), "id1003");
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, CCountDownDlg::kColumnTitle), QStringLiteral("春节"));
    // The total is counted from the stored start: 2023-12-31 to 2024-02-10 is 1 + 31 + 9 = 41
    // days. Counting from the time the program starts would lose the time already passed.
    EXPECT_EQ(list->GetItemText(0, CCountDownDlg::kColumnTotal), QStringLiteral("41天0时0分0秒"));
}

}  // namespace
