/*
 * Checks that a reminder window and its desktop notification act as one, and that the window
 * manages alone when no notification server answers. A test stores a task that is due at the
 * fixture's clock time, opens its window with fire() and waits in posted() for the server's id. It
 * then finishes the task through the window or through the notification. The outcome is read from
 * two places: the calls the mocked daemon recorded, and the task's stored row. Tests that want a
 * server call startDaemon() before fire().
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "engine/EngineFixture.h"
#include "platform/NotificationDaemonMock.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "support/Wait.h"
#include "web/HttpTestServer.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

// Takes the place of the real actions, so that a power-off task in a test cannot reach the
// machine. Requested power-offs are collected, and the tests expect that list to stay empty.
struct RecordedActions final : TaskActions {
    void OpenProgram(const QString&) override {}
    void PowerOff(int type) override { powerOffs << type; }
    QList<int> powerOffs;
};

// A row of clock_type 1 whose stop_date equals the time SetUp() gives the clock, so it is due as
// soon as it is added. A test that needs another moment overwrites stop_date, as the slow-server
// test does with 09:00.
QVariantMap alarmRow(int roundType, const QString& name, const QString& content) {
    return {{QStringLiteral("clock_name"), name},
            {QStringLiteral("clock_type"), 1},
            {QStringLiteral("round_type"), roundType},
            {QStringLiteral("clock_content"), content},
            {QStringLiteral("stop_date"), QStringLiteral("2024-03-01 08:00:00")},
            {QStringLiteral("warm_sec"), -1}};
}

// Alert windows with the desktop's notification server on a private session
// bus (python-dbusmock's notification daemon, which reads body markup); the
// web panel asks a local test server.
class AlertNotificationTest : public EngineFixture {
protected:
    // The server has to exist before the profile is written, because site_root is its URL, and the
    // profile has to be saved before a window opens and its web panel looks for the address.
    void SetUp() override {
        EngineFixture::SetUp();
        server = std::make_unique<HttpTestServer>();
        const QString program = QString::fromLatin1(velmora::platform::kAlarmProgram);
        velmora::platform::IniFile profile(velmora::platform::userProfilePath(program));
        profile.setValue(QStringLiteral("server"), QStringLiteral("site_root"), server->url(""));
        ASSERT_TRUE(profile.save());
        clock.set(at("2024-03-01 08:00:00"));
    }
    // The pointer is null when the window has already deleted itself, and deleting null does
    // nothing.
    void TearDown() override { delete window.data(); }

    // The task falls due now and its window opens.
    void fire(int id) {
        // The due list must hold exactly this task. A test that fires a second one has to finish
        // the first beforehand.
        ASSERT_EQ(manager.DueTaskIds(clock.now()), QList<int>{id});
        window = CShowWarmDlg::ShowFor(id, manager, actions);
        ASSERT_NE(window, nullptr);
    }

    // Asks the daemon for its record anew on each call, so it can be polled inside waitUntil().
    // The record's order is kept: front() is the earliest call of that method.
    std::vector<SystemBusMock::Call> callsOf(const QString& method) {
        std::vector<SystemBusMock::Call> found;
        for (const auto& call : daemon->receivedCalls()) {
            if (call.method == method) {
                found.push_back(call);
            }
        }
        return found;
    }

    // The id stays 0 until the server's reply to Notify has been handled; the notification
    // specification gives out no id 0. The window is tested first because it may go away while the
    // wait runs events.
    bool posted() {
        return waitUntil([&] { return window && window->notification().serverId() != 0; }, 5000);
    }

    // Reads the stored row and not the object in memory. In these tests 0 is a task still pending
    // and 1 a finished one.
    int state(int id) { return StoredValue::toInt32(column(id, QStringLiteral("state"))); }

    // Before the first window: the process keeps the first session bus it meets.
    void startDaemon() {
        daemon = std::make_unique<NotificationDaemonMock>();
        ASSERT_TRUE(daemon->isReady()) << daemon->problem().toStdString();
    }

    std::unique_ptr<NotificationDaemonMock> daemon;
    std::unique_ptr<HttpTestServer> server;
    RecordedActions actions;
    // A guarded pointer, because the window deletes itself once its task is dealt with; tests wait
    // for it to turn null.
    QPointer<CShowWarmDlg> window;
};

// What the notification says: the kind and title, the due moment and the
// reminder text as plain text (escaped for a server that reads markup), the
// program's icon, critical and kept until acted on, with the window's two
// buttons as actions. Finishing in the window withdraws it.
TEST_F(AlertNotificationTest, PostsTheAlertAndWithdrawsItWhenFinishedInTheWindow) {
    startDaemon();
    const int id =
        add(alarmRow(0, QStringLiteral("起床 <b>&"), QStringLiteral("带上<i>钥匙</i> & 伞")))->id();
    fire(id);
    ASSERT_TRUE(posted());

    const auto notifies = callsOf(QStringLiteral("Notify"));
    ASSERT_EQ(notifies.size(), 1u);
    const NotificationDaemonMock::Notice n = NotificationDaemonMock::noticeOf(notifies.front());
    // The title keeps its "<b>&" here while the body below is escaped: the specification allows
    // markup in the body, not in the summary.
    EXPECT_EQ(n.summary, QStringLiteral("[闹钟] 起床 <b>&"));
    EXPECT_EQ(n.body, QStringLiteral("到期时间：2024-03-01 08:00:00\n"
                                     "带上&lt;i&gt;钥匙&lt;/i&gt; &amp; 伞"));
    EXPECT_EQ(n.icon, QStringLiteral("org.velmora.alarmdesk"));
    // Keys and labels alternate in one flat list. The key is what comes back when the user picks
    // an action.
    EXPECT_EQ(n.actions, (QStringList{QStringLiteral("finish"), QStringLiteral("完成"),
                                      QStringLiteral("delay"), QStringLiteral("延时")}));
    // Urgency 2 is "critical" in the notification specification.
    EXPECT_EQ(n.hints.value(QStringLiteral("urgency")).toInt(), 2);
    // A resident notification is not removed by the server when an action is invoked, so the
    // program has to withdraw it itself.
    EXPECT_TRUE(n.hints.value(QStringLiteral("resident")).toBool());
    EXPECT_EQ(n.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("org.velmora.alarmdesk"));
    EXPECT_TRUE(n.hints.contains(QStringLiteral("image-data")));
    // A timeout of 0 means that the notification does not expire.
    EXPECT_EQ(n.timeout, 0);
    EXPECT_TRUE(callsOf(QStringLiteral("CloseNotification")).empty());

    // Read before the click, since finishing the task takes the window away and the id with it.
    const quint32 serverId = window->notification().serverId();
    window->findChild<QPushButton*>(QStringLiteral("id1035"))->click();
    ASSERT_TRUE(waitUntil([&] { return !callsOf(QStringLiteral("CloseNotification")).empty(); }));
    EXPECT_EQ(callsOf(QStringLiteral("CloseNotification")).front().arguments,
              QVariantList{QVariant::fromValue(uint(serverId))});
    EXPECT_EQ(state(id), 1);
}

// Each action of the notification does what the window's button does, and the
// notification is withdrawn after it.
struct ActionCase {
    const char* name;
    QVariantMap row;
    const char* action;
    // Compared as a whole: keys, labels and their order.
    QStringList expectedActions;
    // What became of the task: "done", "active", "postponed 5", "deleted".
    const char* outcome;
};

// googletest finds this overload by argument type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

class NotificationActionTest : public AlertNotificationTest,
                               public ::testing::WithParamInterface<ActionCase> {};

TEST_P(NotificationActionTest, DoesWhatTheWindowsButtonDoes) {
    startDaemon();
    const ActionCase& c = GetParam();
    const int id = add(c.row)->id();
    fire(id);
    // The length chosen in the window: five minutes.
    if (auto* lengths = window->findChild<QComboBox*>(QStringLiteral("id1038"))) {
        // Entry 3 of the list is the five-minute one. Where the window has no such list the step
        // is skipped.
        lengths->setCurrentIndex(3);
    }
    ASSERT_TRUE(posted());
    EXPECT_EQ(NotificationDaemonMock::noticeOf(callsOf(QStringLiteral("Notify")).front()).actions,
              c.expectedActions);
    // Thirty seconds pass before the user acts, which tells the two possible bases of a delay
    // apart: five minutes from now is 08:05:30, from the due time it would be 08:05:00.
    clock.set(at("2024-03-01 08:00:30"));
    ASSERT_TRUE(
        daemon->invokeAction(window->notification().serverId(), QString::fromLatin1(c.action)));

    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return !callsOf(QStringLiteral("CloseNotification")).empty(); }));
    // Matters for the warned power-off: cancelling it must not switch the machine off.
    EXPECT_TRUE(actions.powerOffs.isEmpty());
    const QString outcome = QString::fromLatin1(c.outcome);
    if (outcome == u"done") {
        // A finished one-time task keeps its row, marked 1, but leaves the manager's list.
        EXPECT_EQ(state(id), 1);
        EXPECT_EQ(manager.FindById(id), nullptr);
    } else if (outcome == u"active") {
        // A repeating task goes on: its row stays pending and the manager still holds it.
        EXPECT_EQ(state(id), 0);
        EXPECT_NE(manager.FindById(id), nullptr);
    } else if (outcome == u"deleted") {
        // Reading a column of a row that is gone gives an invalid value.
        EXPECT_FALSE(column(id, QStringLiteral("ID")).isValid());
    } else {
        // Reached by every outcome not named above. The "5" in the text is not parsed, so a case
        // with another length needs a check of its own.
        EXPECT_EQ(state(id), 0);
        EXPECT_EQ(column(id, QStringLiteral("stop_date")).toString(),
                  QStringLiteral("2024-03-01 08:05:30"));
    }
}

const QStringList kFinishAndDelay{QStringLiteral("finish"), QStringLiteral("完成"),
                                  QStringLiteral("delay"), QStringLiteral("延时")};
const QStringList kFinishOnly{QStringLiteral("finish"), QStringLiteral("完成")};

// The power-off is due at 08:01 with a warning one minute ahead, so its window is already due at
// 08:00, and its finish action is labelled "取消". The countdown ran from 07:57 to 08:00; unlike an
// alarm, its row is deleted when it is finished.
INSTANTIATE_TEST_SUITE_P(
    Alerts, NotificationActionTest,
    ::testing::Values(
        ActionCase{"FinishOneTimeAlarm", alarmRow(0, QStringLiteral("a"), QString()), "finish",
                   kFinishAndDelay, "done"},
        ActionCase{"DelayOneTimeAlarm", alarmRow(0, QStringLiteral("a"), QString()), "delay",
                   kFinishAndDelay, "postponed 5"},
        ActionCase{"FinishDailyAlarm", alarmRow(1, QStringLiteral("a"), QString()), "finish",
                   kFinishOnly, "active"},
        ActionCase{"CancelWarnedPowerOff",
                   {{QStringLiteral("clock_name"), QStringLiteral("下班")},
                    {QStringLiteral("clock_type"), 4},
                    {QStringLiteral("round_type"), 0},
                    {QStringLiteral("stop_date"), QStringLiteral("2024-03-01 08:01:00")},
                    {QStringLiteral("warm_sec"), -1},
                    {QStringLiteral("bringForwardWarm"), 1},
                    {QStringLiteral("poffType"), 1}},
                   "finish",
                   {QStringLiteral("finish"), QStringLiteral("取消"), QStringLiteral("delay"),
                    QStringLiteral("延时")},
                   "done"},
        ActionCase{"FinishCountdown",
                   {{QStringLiteral("clock_name"), QStringLiteral("面条")},
                    {QStringLiteral("clock_type"), 5},
                    {QStringLiteral("round_type"), 0},
                    {QStringLiteral("start_time"), QStringLiteral("2024-03-01 07:57:00")},
                    {QStringLiteral("stop_date"), QStringLiteral("2024-03-01 08:00:00")},
                    {QStringLiteral("warm_sec"), -1}},
                   "finish",
                   kFinishAndDelay,
                   "deleted"}),
    [](const auto& info) { return std::string(info.param.name); });

// A window finished or closed at once posts nothing, or withdraws what it
// posted, also when the server's answer comes after the window is gone.
TEST_F(AlertNotificationTest, AWindowClosedAtOnceLeavesNoNotificationBehind) {
    startDaemon();
    const int first = add(alarmRow(0, QStringLiteral("a"), QString()))->id();
    fire(first);
    // Clicked without waiting for posted(), so the task is finished before a notification has been
    // confirmed.
    window->findChild<QPushButton*>(QStringLiteral("id1035"))->click();
    // Leaves time for a late Notify to arrive, so that the empty record below means something.
    spinFor(500);
    EXPECT_TRUE(callsOf(QStringLiteral("Notify")).empty());
    EXPECT_EQ(state(first), 1);

    // A server slow to answer: the window is gone before its answer comes.
    ASSERT_TRUE(daemon->replaceMethod(QStringLiteral("org.freedesktop.Notifications"),
                                      QStringLiteral("Notify"), QStringLiteral("susssasa{sv}i"),
                                      QStringLiteral("__import__('time').sleep(1)\nret = 7"),
                                      QStringLiteral("u")));
    // The first alarm is finished by now, so at 09:00 the second is the one task due, as fire()
    // demands.
    clock.set(at("2024-03-01 09:00:00"));
    QVariantMap later = alarmRow(0, QStringLiteral("b"), QString());
    later.insert(QStringLiteral("stop_date"), QStringLiteral("2024-03-01 09:00:00"));
    const int second = add(later)->id();
    fire(second);
    // Shorter than the mock's one second of sleep: Notify is under way but unanswered when the
    // window closes.
    spinFor(300);
    window->close();
    // Covers the rest of the sleep and the withdrawal that follows the answer.
    spinFor(2000);
    // One call in all, carrying the 7 of the late answer: the first alarm posted nothing and so
    // withdrew nothing.
    ASSERT_EQ(callsOf(QStringLiteral("CloseNotification")).size(), 1u);
    EXPECT_EQ(callsOf(QStringLiteral("CloseNotification")).front().arguments,
              QVariantList{QVariant::fromValue(uint(7))});
    EXPECT_EQ(callsOf(QStringLiteral("Notify")).size(), 1u);
}

// Without a notification server on the session bus, or without a session bus
// at all, the window opens and works as before, without waiting.
TEST_F(AlertNotificationTest, WithoutASessionBusTheWindowWorksAlone) {
    const int id = add(alarmRow(0, QStringLiteral("a"), QString()))->id();
    QElapsedTimer opening;
    opening.start();
    fire(id);
    // A blocking D-Bus call may wait about 25 seconds for its reply by default; two seconds leave
    // room for a slow machine but not for such a wait.
    EXPECT_LT(opening.elapsed(), 2000);
    spinFor(300);
    EXPECT_EQ(window->notification().serverId(), 0u);
    window->findChild<QPushButton*>(QStringLiteral("id1035"))->click();
    // Checked straight after the click, without a wait: finishing is stored before click()
    // returns.
    EXPECT_EQ(state(id), 1);
}

TEST_F(AlertNotificationTest, WithoutANotificationServerTheWindowWorksAlone) {
    // A session bus where only another service runs.
    SystemBusMock bus({QStringLiteral("timedated"), QStringLiteral("org.freedesktop.timedate1"),
                       QStringLiteral("/org/freedesktop/timedate1"), true});
    ASSERT_TRUE(bus.isReady()) << bus.problem().toStdString();
    const int id = add(alarmRow(0, QStringLiteral("a"), QString()))->id();
    QElapsedTimer opening;
    opening.start();
    fire(id);
    EXPECT_LT(opening.elapsed(), 2000);
    spinFor(500);
    // The id stays 0, as no service on this bus answers to the notification name.
    EXPECT_EQ(window->notification().serverId(), 0u);
    window->findChild<QPushButton*>(QStringLiteral("id1035"))->click();
    EXPECT_EQ(state(id), 1);
}

}  // namespace
