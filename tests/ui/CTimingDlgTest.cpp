/*
 * Tests a dialog that fetches the time over UDP and hands it to a clock setter, either on a button
 * press or on a stored schedule. The fixture writes setting.ini, starts a local responder and
 * builds the dialog from the file, a manual clock and a recording setter, so a test arranges its
 * settings, responder and setter before calling open(). Results are then read back through the
 * widgets, the setter's recorded calls and the file on disk. The schedule is driven by moving the
 * manual clock and calling the timer handler directly. The last test covers the main window, which
 * creates the dialog hidden and shows it on a command.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cerrno>
#include <cstring>
#include <memory>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/timesync/TimeSyncSettings.h"
#include "alarmdesk/ui/main/CalarmdeskDlg.h"
#include "alarmdesk/ui/settings/CTimingDlg.h"
#include "engine/EngineFixture.h"  // at()
#include "shared/platform/IniFile.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/FileFaults.h"
#include "support/Wait.h"
#include "timesync/RecordingSetter.h"
#include "timesync/UdpResponder.h"
#include "ui/MainWindowFixture.h"

using namespace std::chrono_literals;
using velmora::platform::IniFile;
using velmora::test::spinFor;
using velmora::test::waitUntil;
using velmora::web::MessageBoxRecorder;

namespace {

// 2100-01-01 00:00:00.5 UTC from the server: later than any build day.
constexpr quint32 kNtpSeconds = 2016466304u;
// The same instant as Unix microseconds. NTP counts from 1900, 2208988800 s before 1970, in 32
// bits: 4102444800 + 2208988800 = 6311433600, less 2^32 gives the 2016466304 above. The value has
// wrapped, so the dialog must place it in the era after 2036 to arrive here. The fraction
// 0x80000000 is half of 2^32 and gives the final 500000.
constexpr qint64 kServerMicroseconds = 4102444800500000;
const QString kSection = QStringLiteral("TIME_UPDATE");

// Port 0 lets the system pick a free port. The probe closes when the function returns, so the
// number belongs to a port with no listener.
quint16 closedUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Public: the table cases arrange the fixture through it.
class TimingDlgTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        clock.set(at("2024-03-10 12:00:00"));
        useServer(server->port());
    }

    void useServer(quint16 port) {
        set(QStringLiteral("SERVER"), QStringLiteral("127.0.0.1"));
        set(QStringLiteral("PORT"), QString::number(port));
    }
    // Loads the file anew and saves it at once, so keys written by earlier calls survive. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void set(const QString& key, const QString& value) {
        IniFile file(settingsFile());
        file.setValue(kSection, key, value);
        ASSERT_TRUE(file.save());
    }
    // Reads from disk on each call, so it sees what the dialog saved and not what it holds in
    // memory. The fallback text tells a key that is not there from one stored empty.
    QString stored(const QString& key) const {
        return IniFile(settingsFile()).value(kSection, key, QStringLiteral("<absent>"));
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("setting.ini")); }

    // Builds a new dialog in place of any earlier one. The setter is handed over here, so a test
    // that swaps it must do so first. An automatic sync can already be running when the
    // constructor returns; it is still counted because its end arrives later, through the event
    // loop.
    CTimingDlg& open() {
        CTimingDlg::Options o;
        o.settingsFile = settingsFile();
        o.clock = &clock;
        o.setter = setter;
        o.timeout = 1000ms;
        dialog = std::make_unique<CTimingDlg>(o);
        QObject::connect(dialog.get(), &CTimingDlg::syncFinished, dialog.get(),
                         [this](bool, bool) { ++finished; });
        return *dialog;
    }
    // Finds a widget by its object name, "id" and the number, as in "id1006" for the log. The
    // result is null when the name or the type does not match, and open() must have run.
    template <typename T>
    T* child(int id) const {
        return dialog->findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    QStringList logLines() const { return child<QPlainTextEdit>(1006)->toPlainText().split(u'\n'); }
    QString state() const { return child<QLabel>(1077)->text(); }
    // The counter runs across dialogs within a test, so a test that opens several must set
    // finished back to 0 or an earlier sync satisfies the wait.
    bool waitFinished(int count = 1) {
        return waitUntil([&] { return finished >= count; }, 5000);
    }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<UdpResponder> server =
        std::make_unique<UdpResponder>(UdpResponder::reply(kNtpSeconds, 0x80000000u));
    std::shared_ptr<RecordingSetter> setter = std::make_shared<RecordingSetter>();
    // Declared after clock because members are destroyed in reverse order, and the dialog was
    // given a plain pointer to clock.
    std::unique_ptr<CTimingDlg> dialog;
    int finished = 0;
};

TEST_F(TimingDlgTest, ManualSyncConnectsThenShowsBothTimes) {
    open();
    auto* button = child<QPushButton>(1);
    button->click();
    // Checked before the event loop runs again, so no answer can have been handled yet and the log
    // holds just the connecting line.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("正在连接服务器...")});
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(waitFinished());
    const QStringList lines = logLines();
    // Stops the test here on a wrong count, since the lines below index up to lines[2].
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("更新前时间:")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("更新后时间:")));
    // Compares the length only: any time in the yyyy-MM-dd HH:mm:ss form has the same width,
    // whatever the time zone. The value itself is checked through the setter.
    EXPECT_EQ(lines[2].size(), QStringLiteral("更新后时间:2024-01-01 00:00:00").size());
    EXPECT_EQ(setter->calls(), std::vector<qint64>{kServerMicroseconds});
    EXPECT_TRUE(button->isEnabled());
    // A manual sync leaves the schedule alone.
    EXPECT_EQ(stored(QStringLiteral("LAST_TIME")), QStringLiteral("<absent>"));
}

TEST_F(TimingDlgTest, FailedManualSyncsSayWhyAndLeaveTheClock) {
    struct Case {
        const char* what;
        std::function<void(TimingDlgTest&)> arrange;
        QString expected;  // the start of the last line
        // Whether the setter is reached at all. A refusal by the system still counts as one call,
        // though the time stays as it was.
        bool clockAsked;
    };
    const Case cases[] = {
        {"no server", [](TimingDlgTest& t) { t.useServer(closedUdpPort()); },
         QStringLiteral("连接超时"), false},
        {"stratum 0",
         [](TimingDlgTest& t) {
             // The new responder has its own port, so the settings must be rewritten after it is
             // made.
             t.server = std::make_unique<UdpResponder>(UdpResponder::reply(kNtpSeconds, 0, 0));
             t.useServer(t.server->port());
         },
         QStringLiteral("时间服务器的应答无效"), false},
        {"only a forged port answers",
         [](TimingDlgTest& t) {
             // The reply itself is well formed but comes from a port other than the one asked. It
             // must be ignored, so the sync ends as a timeout and not as an invalid answer.
             t.server = std::make_unique<UdpResponder>(UdpResponder::reply(kNtpSeconds, 0),
                                                       UdpResponder::From::OtherPort);
             t.useServer(t.server->port());
         },
         QStringLiteral("连接超时"), false},
        {"refused by the system",
         [](TimingDlgTest& t) {
             t.server = std::make_unique<UdpResponder>(UdpResponder::reply(kNtpSeconds, 0));
             t.useServer(t.server->port());
             t.setter = std::make_shared<RecordingSetter>(QStringLiteral("没有设置系统时间的权限"));
         },
         QStringLiteral("校时失败，时间未更改：没有设置系统时间的权限"), true},
    };
    for (const Case& c : cases) {
        // Reset before arrange, which may put in a setter of its own, as the last case does;
        // open() comes after both.
        setter = std::make_shared<RecordingSetter>();
        finished = 0;
        c.arrange(*this);
        open();
        child<QPushButton>(1)->click();
        ASSERT_TRUE(waitFinished()) << c.what;
        const QStringList lines = logLines();
        EXPECT_EQ(lines.first(), QStringLiteral("正在连接服务器...")) << c.what;
        EXPECT_TRUE(lines.last().startsWith(c.expected))
            << c.what << ": " << lines.join(u'|').toStdString();
        EXPECT_FALSE(lines.join(u'|').contains(QStringLiteral("更新后时间"))) << c.what;
        EXPECT_EQ(setter->calls().size(), c.clockAsked ? 1u : 0u) << c.what;
    }
}

TEST_F(TimingDlgTest, StartUpSyncsWhenTheLastSyncIsUnknownOrAnIntervalAgo) {
    struct Case {
        const char* lastTime;  // null: absent
        bool syncs;
    };
    const Case cases[] = {
        {nullptr, true},
        {"2024-03-09 06:00:00", true},   // 30 hours ago
        {"2024-03-10 10:00:00", false},  // 2 hours ago
        {"not a date", true},
        {"", true},
    };
    for (const Case& c : cases) {
        setter = std::make_shared<RecordingSetter>();
        set(QStringLiteral("AUTO_CHECK"), QStringLiteral("1"));
        if (c.lastTime) {
            set(QStringLiteral("LAST_TIME"), QString::fromLatin1(c.lastTime));
        } else {
            // The rows share one file and each sync writes LAST_TIME, so the key is removed
            // explicitly and the row does not depend on its place in the table.
            IniFile file(settingsFile());
            file.remove(kSection, QStringLiteral("LAST_TIME"));
            ASSERT_TRUE(file.save());
        }
        open();
        EXPECT_EQ(dialog->isSyncing(), c.syncs) << c.lastTime;
        EXPECT_TRUE(dialog->isAutoSyncTimerActive());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(child<QCheckBox>(1069)->isChecked());
        // INTERVAL is never written in this test, so the field shows the default.
        EXPECT_EQ(child<QLineEdit>(1076)->text(), QStringLiteral("24"));
        if (c.syncs) {
            ASSERT_TRUE(waitUntil([&] { return !dialog->isSyncing(); })) << c.lastTime;
            EXPECT_EQ(setter->calls().size(), 1u);
            // The stored time comes from the manual clock, not from the server's answer in 2100;
            // the next sync is 24 hours after it.
            EXPECT_EQ(stored(QStringLiteral("LAST_TIME")), QStringLiteral("2024-03-10 12:00:00"));
            EXPECT_EQ(state(), QStringLiteral("已开启自动校时功能\n每隔24小时执行一次。\n下次同步:"
                                              "2024-03-11 12:00:00"));
            // An automatic sync writes nothing to the log.
            EXPECT_EQ(child<QPlainTextEdit>(1006)->toPlainText(), QString());
        } else {
            // Without a sync the plan counts from the stored time: 10:00 on the 10th plus 24
            // hours.
            EXPECT_EQ(state(), QStringLiteral("已开启自动校时功能\n每隔24小时执行一次。\n下次同步:"
                                              "2024-03-11 10:00:00"));
        }
    }
}

// An INTERVAL of 0 or with no leading number stands for the default: the
// schedule is a day, not a sync at every minute's check.
TEST_F(TimingDlgTest, AZeroOrUnreadableIntervalIsTheDefaultInterval) {
    struct Case {
        const char* interval;
        int hours;
    };
    // A negative number falls back to the default as well, while text after a leading number is
    // ignored, so "6小时" gives 6.
    const Case cases[] = {{"0", 24}, {"abc", 24}, {"", 24}, {"-3", 24}, {"6小时", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        setter = std::make_shared<RecordingSetter>();
        set(QStringLiteral("AUTO_CHECK"), QStringLiteral("1"));
        set(QStringLiteral("LAST_TIME"), QStringLiteral("2024-03-10 11:00:00"));
        set(QStringLiteral("INTERVAL"), QString::fromUtf8(c.interval));
        // The previous row moved the clock on by a minute, so it is set back for each row.
        clock.set(at("2024-03-10 12:00:00"));
        open();
        EXPECT_EQ(dialog->interval(), c.hours);
        EXPECT_FALSE(dialog->isSyncing());
        // For 6 hours this is 17:00 the same day, for the default 11:00 the next day.
        EXPECT_EQ(dialog->nextSync(), at("2024-03-10 11:00:00").addSecs(c.hours * 3600));
        // One minute on, each planned time is still ahead. An interval taken literally as 0 would
        // be due at this check.
        clock.advance(60);
        dialog->OnAutoSyncTimer();
        EXPECT_FALSE(dialog->isSyncing());
        EXPECT_TRUE(setter->calls().empty());
    }
}

TEST_F(TimingDlgTest, TheMinuteCheckSyncsWhenDueOrWhenTheClockWentBack) {
    set(QStringLiteral("AUTO_CHECK"), QStringLiteral("1"));
    set(QStringLiteral("LAST_TIME"), QStringLiteral("2024-03-10 10:00:00"));
    open();
    // The stored time plus 24 hours is 10:00:00 on the 11th, so this check is one minute early and
    // the next one a second late.
    clock.set(at("2024-03-11 09:59:00"));
    dialog->OnAutoSyncTimer();
    EXPECT_FALSE(dialog->isSyncing());
    clock.set(at("2024-03-11 10:00:01"));
    dialog->OnAutoSyncTimer();
    EXPECT_TRUE(dialog->isSyncing());
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSyncing(); }));
    // The new plan counts from the check that started the sync, at 10:00:01, not from the time it
    // was due.
    EXPECT_EQ(dialog->nextSync(), at("2024-03-12 10:00:01"));

    // The last sync now lies in the future and the next is planned for the 12th. Comparing with
    // the planned time alone would leave the clock unsynced for three days.
    clock.set(at("2024-03-09 10:00:01"));  // set back two days
    dialog->OnAutoSyncTimer();
    EXPECT_TRUE(dialog->isSyncing());
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSyncing(); }));
    EXPECT_EQ(setter->calls().size(), 2u);
}

// A failure stores LAST_TIME just as a success does, so an unreachable server is tried again after
// a full interval and not at each minute's check. The reason follows the planned time in the state
// text.
TEST_F(TimingDlgTest, AFailedAutomaticSyncStillPlansTheNextAndSaysWhy) {
    set(QStringLiteral("AUTO_CHECK"), QStringLiteral("1"));
    useServer(closedUdpPort());
    open();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(stored(QStringLiteral("LAST_TIME")), QStringLiteral("2024-03-10 12:00:00"));
    EXPECT_EQ(dialog->nextSync(), at("2024-03-11 12:00:00"));
    EXPECT_TRUE(state().contains(QStringLiteral("下次同步:2024-03-11 12:00:00\n上次校时失败：")));
}

TEST_F(TimingDlgTest, SaveStoresTheIntervalAsTypedAndSyncs) {
    open();
    EXPECT_FALSE(dialog->isAutoSyncTimerActive());
    EXPECT_EQ(state(), QStringLiteral("已关闭自动校时，建议开启。"));
    auto* edit = child<QLineEdit>(1076);
    auto* save = child<QPushButton>(1053);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(save->isEnabled());

    child<QCheckBox>(1069)->click();
    EXPECT_TRUE(save->isEnabled());
    // Ticking the box only enables the controls; the setting reaches the file with Save.
    // Unticking, at the end of this test, is stored at once.
    EXPECT_EQ(stored(QStringLiteral("AUTO_CHECK")), QStringLiteral("<absent>"));
    edit->setText(QStringLiteral("0 小时"));
    save->click();
    EXPECT_EQ(stored(QStringLiteral("AUTO_CHECK")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("INTERVAL")), QStringLiteral("0 小时"));
    // Stored as typed, but 0 hours is the default interval: no sync every
    // minute.
    EXPECT_EQ(dialog->interval(), 24);
    EXPECT_EQ(state(), QStringLiteral("正在更新时间..."));
    EXPECT_TRUE(dialog->isAutoSyncTimerActive());
    ASSERT_TRUE(waitFinished());
    clock.advance(60);
    dialog->OnAutoSyncTimer();
    // Gives a sync started by mistake time to reach the setter, which the count below would show.
    spinFor(200);
    EXPECT_FALSE(dialog->isSyncing());
    EXPECT_EQ(setter->calls().size(), 1u);

    child<QCheckBox>(1069)->click();
    EXPECT_EQ(stored(QStringLiteral("AUTO_CHECK")), QStringLiteral("0"));
    EXPECT_FALSE(dialog->isAutoSyncTimerActive());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(state(), QStringLiteral("已关闭自动校时，建议开启。"));
}

// A setting.ini that cannot be written (the fault shim fails each write in
// its folder): turning automatic syncs off says so in a box; an automatic
// sync, which nobody watches, says so in the window's state and its log.
TEST_F(TimingDlgTest, SettingsThatCannotBeStoredAreTold) {
    ASSERT_TRUE(velmora::test::InjectedFaults::available()) << "the fault shim is not preloaded";
    set(QStringLiteral("AUTO_CHECK"), QStringLiteral("1"));
    // The expected reason is the file's path, then the system's text for a full disk on a line of
    // its own.
    const QString failure = settingsFile() + u'\n' + QString::fromLocal8Bit(std::strerror(ENOSPC));
    MessageBoxRecorder boxes;
    // Created after set() above, whose own save has to succeed, and before open(), so that the
    // sync meets the failure. Reads still work, which lets stored() look at the file.
    const velmora::test::InjectedFaults faults(QStringLiteral("write:*"), {dir.path()});
    open();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(stored(QStringLiteral("LAST_TIME")), QStringLiteral("<absent>"));
    EXPECT_TRUE(state().endsWith(QStringLiteral("\n校时时间保存失败：") + failure))
        << state().toStdString();
    EXPECT_TRUE(logLines().join(u'\n').endsWith(QStringLiteral("校时时间保存失败：") + failure));
    EXPECT_TRUE(boxes.shown().isEmpty());

    child<QCheckBox>(1069)->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text,
              QStringLiteral("设置保存失败，下次启动时仍会自动校时：\n") + failure);
    // The old value is still on disk, which is why the box warns that syncs will run again at the
    // next start.
    EXPECT_EQ(stored(QStringLiteral("AUTO_CHECK")), QStringLiteral("1"));
}

// The dialog also carries the schedule, so closing its window must leave the timer running.
TEST_F(TimingDlgTest, ClosingOnlyHides) {
    set(QStringLiteral("AUTO_CHECK"), QStringLiteral("1"));
    set(QStringLiteral("LAST_TIME"), QStringLiteral("2024-03-10 10:00:00"));
    open().show();
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->isAutoSyncTimerActive());
}

using TimeSyncMainWindowTest = MainWindowFixture;

TEST_F(TimeSyncMainWindowTest, StartUpMakesTheHiddenWindowAndTheTrayCommandShowsIt) {
    QTemporaryDir config;
    const QString settings = config.filePath(QStringLiteral("setting.ini"));
    UdpResponder server(UdpResponder::reply(kNtpSeconds, 0));
    IniFile file(settings);
    file.setValue(kSection, QStringLiteral("AUTO_CHECK"), QStringLiteral("1"));
    file.setValue(kSection, QStringLiteral("SERVER"), QStringLiteral("127.0.0.1"));
    file.setValue(kSection, QStringLiteral("PORT"), QString::number(server.port()));
    ASSERT_TRUE(file.save());
    auto setter = std::make_shared<RecordingSetter>();
    CalarmdeskDlg::Options o = options();
    o.settingsFile = settings;
    o.clockSetter = setter;
    open(o);
    // The dialog does not exist until FinishStartup() has run.
    EXPECT_EQ(window->timingDialog(), nullptr);
    window->FinishStartup();
    CTimingDlg* timing = window->timingDialog();
    ASSERT_NE(timing, nullptr);
    EXPECT_FALSE(timing->isVisible());
    // No LAST_TIME: the automatic sync runs at once, hidden.
    ASSERT_TRUE(waitUntil([&] { return setter->calls().size() == 1; }));
    // The setter's call alone does not show that the sync has ended, so its end is awaited
    // separately.
    ASSERT_TRUE(waitUntil([&] { return !timing->isSyncing(); }));

    QAction* command = window->action(CalarmdeskDlg::ID_TIME_SYNC);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_TRUE(timing->isVisible());
    // The command shows the dialog made at start-up; a second one would bring a second schedule.
    EXPECT_EQ(window->timingDialog(), timing);
}

}  // namespace
