/*
 * Exercises the window that announces a due alarm or counts down to a power-off, from its opening
 * to the state it leaves behind. A test adds a row through the engine fixture, opens a window for
 * its ID, then clicks controls found by object name or calls the window's timer handler directly,
 * so a countdown of a minute runs in an instant. Results are read from the window, the stored row,
 * the manager's schedule and the calls received by the logind mock. The mock and the web server
 * serve the whole suite and have to exist before the first fixture object is built. Closing, sound
 * loading and the web panel depend on the event loop, so the tests wait for them.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#include <sys/stat.h>

#include "alarmdesk/engine/DesktopTaskActions.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/alerts/DeliberateKeys.h"
#include "engine/EngineFixture.h"
#include "platform/LogindMock.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/Wait.h"
#include "web/HttpTestServer.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;
using Call = LogindMock::Call;

namespace {

const QByteArray kAlertPage = "/ad/clock/clockwarm.php";

// Clock type 1 is an alarm; round type 0 rings once and 1 daily. The ring length has three ranges:
// -1 opens silent, 0 loops without a limit, and a positive number is the seconds of ringing, so 30
// rings for half a minute.
QVariantMap alarmRow(const QString& name, int roundType, const char* stopDate, int warmSec) {
    return {{QStringLiteral("clock_name"), name},
            {QStringLiteral("clock_type"), 1},
            {QStringLiteral("round_type"), roundType},
            {QStringLiteral("stop_date"), QString::fromLatin1(stopDate)},
            {QStringLiteral("warm_sec"), warmSec},
            {QStringLiteral("warm_voice"), QStringLiteral("默认提示音")}};
}

// A power-off row that stays silent (warm_sec -1) and leads to a countdown. The type picks the
// action: 1 shuts down, 2 restarts, 3 logs out. Its moment, 18:00, is ten hours ahead of the test
// clock, which does not matter because the tests open the window by ID without waiting for it to
// fall due.
QVariantMap powerOffRow(int roundType, int powerOffType) {
    return {{QStringLiteral("clock_name"), QStringLiteral("下班")},
            {QStringLiteral("clock_type"), 4},
            {QStringLiteral("round_type"), roundType},
            {QStringLiteral("stop_date"), QStringLiteral("2024-03-01 18:00:00")},
            {QStringLiteral("warm_sec"), -1},
            {QStringLiteral("bringForwardWarm"), 1},
            {QStringLiteral("poffType"), powerOffType}};
}

// Alert windows on a real Clocks.db with a hand-set clock; power-offs go to a
// mocked logind on a private bus, the web panel to a local test server, the
// sound to SDL's dummy output.
class AlertWindowTest : public EngineFixture {
protected:
    static void SetUpTestSuite() {
        // Set here: CTest passes a GUI test only its platform variable.
        qputenv("SDL_AUDIODRIVER", "dummy");
        // Has to come before any test object: the fixture's actions member takes the mock's bus in
        // its initialiser, and that runs before SetUp.
        s_logind = std::make_unique<LogindMock>();
        ASSERT_TRUE(s_logind->isReady()) << s_logind->problem().toStdString();
        s_server = std::make_unique<HttpTestServer>();
        const QString program = QString::fromLatin1(velmora::platform::kAlarmProgram);
        velmora::platform::IniFile profile(velmora::platform::userProfilePath(program));
        // Stored in the user profile before a window opens, so the web panel builds its address
        // from the local server. The root is the server's address with an empty path; the alert
        // page's path is added to it.
        profile.setValue(QStringLiteral("server"), QStringLiteral("site_root"), s_server->url(""));
        ASSERT_TRUE(profile.save());
    }
    // Releases both here, since a static unique_ptr would otherwise keep them until after main has
    // ended.
    static void TearDownTestSuite() {
        s_server.reset();
        s_logind.reset();
    }

    void SetUp() override {
        EngineFixture::SetUp();
        // The same second as the stop date of most alarms here, so they are due as soon as they
        // are added.
        clock.set(at("2024-03-01 08:00:00"));
        // The mock outlives single tests, so calls left by an earlier one would be counted again
        // without this.
        s_logind->clearCalls();
    }

    // Windows that closed have already deleted themselves and left a null pointer behind; the
    // others go here, while the manager and the actions they were given still exist.
    void TearDown() override {
        for (const QPointer<CShowWarmDlg>& window : m_windows) {
            delete window.data();
        }
    }

    // The result is recorded even when it is null, which happens for a task that is already gone;
    // TearDown copes with null. A caller that lets the window close should hold it in a QPointer,
    // since the raw pointer dangles afterwards.
    CShowWarmDlg* open(int id) {
        CShowWarmDlg* window = CShowWarmDlg::ShowFor(id, manager, actions);
        m_windows.append(window);
        return window;
    }

    // Reads the stored column, not the manager's copy: 0 is a task still open, 1 a completed one.
    int state(int id) { return StoredValue::toInt32(column(id, QStringLiteral("state"))); }

    // Finds a child by type and object name. The check is non-fatal because a fatal assertion
    // cannot stand in a function that returns a value; the streamed name tells which control was
    // missing.
    template <typename T>
    static T* control(QWidget* window, const char* id) {
        T* found = window->findChild<T*>(QString::fromLatin1(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    static QString text(QWidget* window, const char* id) {
        return control<QLabel>(window, id)->text();
    }
    // Triggers the button directly, without a mouse event or a position on screen. A disabled
    // button ignores it.
    static void click(QWidget* window, const char* id) {
        control<QAbstractButton>(window, id)->click();
    }
    // The window deletes itself on closing, but only when the event loop gets to it, so its
    // absence has to be awaited. The power-off test waits here as well, for a window that stays
    // until logind has been asked.
    static bool closed(const QPointer<CShowWarmDlg>& window) {
        return waitUntil([&] { return window.isNull(); }, 3000);
    }
    // The sound loads off the window's thread: it rings a moment later.
    static bool rings(const QPointer<CShowWarmDlg>& window) {
        // Null is tested first because the window may disappear while the event loop runs.
        return waitUntil([&] { return !window.isNull() && window->isRinging(); });
    }

    static inline std::unique_ptr<LogindMock> s_logind;
    static inline std::unique_ptr<HttpTestServer> s_server;
    // Built anew for each test, around the bus of the shared mock.
    DesktopTaskActions actions{velmora::platform::ProgramStarter(),
                               velmora::platform::PowerControl(s_logind->bus())};
    // Guarded pointers to the windows opened through open(), which let TearDown tell those still
    // alive from those already deleted.
    QList<QPointer<CShowWarmDlg>> m_windows;
};

TEST_F(AlertWindowTest, DueAlarmOpensRingingAndFinishCompletesIt) {
    QVariantMap row = alarmRow(QStringLiteral("<b>起床</b>"), 0, "2024-03-01 08:00:00", 0);
    row[QStringLiteral("clock_content")] = QStringLiteral("带上<i>钥匙</i>");
    const int id = add(row)->id();

    // The server counts hits across the suite, so the check below compares with this starting
    // value and not with zero.
    const int pageHits = s_server->hits(kAlertPage);
    // The scheduler's path: due, fired, the window opened for the signalled ID.
    QPointer<CShowWarmDlg> window;
    QObject::connect(&manager, &CClockManager::taskDue, &manager,
                     [&](int dueId) { window = open(dueId); });
    ASSERT_EQ(manager.DueTaskIds(at("2024-03-01 08:00:00")), QList<int>{id});
    // ExecuteById hands back the signal emissions instead of sending them. Running them here emits
    // taskDue, and the connected lambda opens the window.
    for (const auto& emission : manager.ExecuteById(id)) {
        emission();
    }
    ASSERT_FALSE(window.isNull());

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(rings(window));
    EXPECT_TRUE(window->soundNote().isEmpty());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("[闹钟]提示窗口"));
    // Screen readers meet it as an alert, named by its title.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(window.data());
    EXPECT_EQ(heard->role(), QAccessible::AlertMessage);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("[闹钟]提示窗口"));
    // Task texts are shown as they are, never as markup.
    EXPECT_EQ(text(window, "id1040"), QStringLiteral("[闹钟] <b>起床</b>"));
    EXPECT_EQ(control<QLabel>(window, "id1040")->textFormat(), Qt::PlainText);
    EXPECT_EQ(text(window, "id1055"), QStringLiteral("[一次]2024-03-01 08:00:00"));
    EXPECT_EQ(control<QTextEdit>(window, "id1022")->toPlainText(),
              QStringLiteral("带上<i>钥匙</i>"));
    EXPECT_TRUE(control<QTextEdit>(window, "id1022")->isReadOnly());
    EXPECT_FALSE(control<QLabel>(window, "id1039")->isVisible());
    EXPECT_EQ(control<QPushButton>(window, "id1035")->text(), QStringLiteral("完成"));
    EXPECT_EQ(control<QPushButton>(window, "id1036")->text(), QStringLiteral("静音"));
    // A one-time alarm offers postponing and hides the box that ends the repetition; a repeating
    // alarm shows the opposite.
    EXPECT_TRUE(control<QPushButton>(window, "id1034")->isVisible());
    EXPECT_FALSE(control<QCheckBox>(window, "id1037")->isVisible());
    // No ring length: the sound loops without a ring timer.
    EXPECT_FALSE(window->timer(CShowWarmDlg::kRingTimer).isActive());
    EXPECT_FALSE(window->timer(CShowWarmDlg::kPowerOffTimer).isActive());

    auto* snooze = control<QComboBox>(window, "id1038");
    EXPECT_TRUE(snooze->isVisible());
    const std::pair<const char*, int> choices[] = {{"一分钟", 1},  {"二分钟", 2},  {"三分钟", 3},
                                                   {"五分钟", 5},  {"十分钟", 10}, {"十五分钟", 15},
                                                   {"半小时", 30}, {"一小时", 60}};
    ASSERT_EQ(snooze->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(snooze->itemText(i), QString::fromUtf8(choices[i].first));
        // The minutes are kept as item data, apart from the Chinese caption, so the window need
        // not parse its own texts.
        EXPECT_EQ(snooze->itemData(i).toInt(), choices[i].second);
    }
    EXPECT_EQ(snooze->currentIndex(), 0);

    // The web panel asks for the alert page and sits 2 pixels inside its box.
    velmora::web::CADShowHDlg* panel = nullptr;
    // The panel appears some time after the window, so the search is repeated until it finds one.
    ASSERT_TRUE(waitUntil([&] {
        panel = window->findChild<velmora::web::CADShowHDlg*>();
        return panel != nullptr;
    }));
    EXPECT_TRUE(waitUntil([&] { return s_server->hits(kAlertPage) == pageHits + 1; }));
    EXPECT_EQ(panel->m_strURL, s_server->url(kAlertPage));
    EXPECT_TRUE(panel->isVisible());
    // Both rectangles are compared in the window's coordinates. A box at (10, 20) sized 300 x 200
    // gives a panel at (12, 22) sized 296 x 196.
    EXPECT_EQ(panel->geometry(),
              control<QGroupBox>(window, "id1056")->geometry().adjusted(2, 2, -2, -2));

    click(window, "id1035");
    EXPECT_TRUE(closed(window));
    // Finishing a one-time alarm keeps its row, marked as done, and takes the task out of the
    // manager's schedule.
    EXPECT_EQ(state(id), 1);
    EXPECT_EQ(manager.FindById(id), nullptr);
}

TEST_F(AlertWindowTest, TextColours) {
    CShowWarmDlg* window =
        open(add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", -1))->id());
    ASSERT_NE(window, nullptr);
    const std::pair<const char*, QColor> colours[] = {{"id1040", QColor(168, 84, 0)},
                                                      {"id1055", QColor(168, 84, 0)},
                                                      {"id1039", QColor(200, 0, 0)},
                                                      {"id1022", QColor(176, 0, 176)}};
    for (const auto& [id, colour] : colours) {
        QWidget* widget = control<QWidget>(window, id);
        // Style sheet colours reach the palette only when the widget is polished, which need not
        // have happened yet.
        widget->ensurePolished();
        // Asks for the role the widget itself draws its text with, since a label and a text box
        // may use different ones. The names compare as text, for example #a85400 for (168, 84, 0).
        EXPECT_EQ(widget->palette().color(widget->foregroundRole()).name(), colour.name()) << id;
    }
    EXPECT_EQ(window->palette().color(QPalette::Window).name(), QStringLiteral("#ffffff"));
}

TEST_F(AlertWindowTest, PostponeTenMinutesSurvivesARestart) {
    const int id = add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", 0))->id();
    ASSERT_EQ(manager.DueTaskIds(at("2024-03-01 08:00:00")), QList<int>{id});
    QPointer<CShowWarmDlg> window = open(id);
    ASSERT_FALSE(window.isNull());

    // Five seconds after the due moment, to show where the delay starts: ten minutes from the
    // click give 08:10:05, whereas counting from the due moment would give 08:10:00.
    clock.set(at("2024-03-01 08:00:05"));
    auto* snooze = control<QComboBox>(window, "id1038");
    snooze->setCurrentIndex(snooze->findText(QStringLiteral("十分钟")));
    click(window, "id1034");
    EXPECT_TRUE(closed(window));

    CBaseClock* task = manager.FindById(id);
    ASSERT_NE(task, nullptr);
    // The range starts one second after the click and runs past the new moment. A single entry
    // means the task falls due once in it, with no second ring left over from the old time.
    EXPECT_EQ(dueSeconds(task, "2024-03-01 08:00:06", "2024-03-01 08:20:00"),
              QStringList{QStringLiteral("2024-03-01 08:10:05")});

    // Still ahead of 08:10:05, so the restarted manager has to schedule the task and not list it
    // as missed.
    clock.set(at("2024-03-01 08:05:00"));
    CClockManager restarted(clock);
    ASSERT_TRUE(restarted.Open(dir.path()));
    CBaseClock* reloaded = restarted.FindById(id);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(dueSeconds(reloaded, "2024-03-01 08:05:00", "2024-03-01 08:20:00"),
              QStringList{QStringLiteral("2024-03-01 08:10:05")});
}

TEST_F(AlertWindowTest, RepeatingAlarmCompletesOnlyWhenEndRepeatIsTicked) {
    for (const bool ticked : {false, true}) {
        // The date lies two months back; for a daily alarm the text shows only the time of day,
        // 08:00:00.
        const int id = add(alarmRow(QStringLiteral("a"), 1, "2024-01-01 08:00:00", 0))->id();
        QPointer<CShowWarmDlg> window = open(id);
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(text(window, "id1055"), QStringLiteral("[每天]08:00:00"));
        EXPECT_FALSE(control<QPushButton>(window, "id1034")->isVisible());
        EXPECT_FALSE(control<QComboBox>(window, "id1038")->isVisible());
        auto* endRepeat = control<QCheckBox>(window, "id1037");
        EXPECT_TRUE(endRepeat->isVisible());
        EXPECT_EQ(endRepeat->text(), QStringLiteral("结束循环"));

        endRepeat->setChecked(ticked);
        click(window, "id1035");
        EXPECT_TRUE(closed(window));
        // Unticked, the task stays at 0 and scheduled for its next day; ticked, it becomes 1 and
        // leaves the manager.
        EXPECT_EQ(state(id), ticked ? 1 : 0) << ticked;
        EXPECT_EQ(manager.FindById(id) == nullptr, ticked) << ticked;
    }
}

TEST_F(AlertWindowTest, RingLengthStopsTheSoundOnTheTickAfterItAndKeepsTheWindow) {
    QPointer<CShowWarmDlg> window =
        open(add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", 30))->id());
    ASSERT_FALSE(window.isNull());
    const QTimer& ring = window->timer(CShowWarmDlg::kRingTimer);
    EXPECT_TRUE(ring.isActive());
    // The sound has to be playing before the ticks are sent, otherwise the checks in the loop
    // would fail on a sound still loading.
    ASSERT_TRUE(rings(window));
    EXPECT_EQ(ring.interval(), 1000);
    // The ticks are sent by hand, one after another. With a length of 30 the sound survives ticks
    // 1 to 30 and stops on the 31st, which also stops the timer.
    for (int tick = 1; tick <= 30; ++tick) {
        window->OnTimer(CShowWarmDlg::kRingTimer);
        ASSERT_TRUE(window->isRinging()) << tick;
    }
    window->OnTimer(CShowWarmDlg::kRingTimer);
    EXPECT_FALSE(window->isRinging());
    EXPECT_FALSE(ring.isActive());
    // Gives a pending deletion the chance to run, so finding the window afterwards shows that the
    // end of the ringing did not close it.
    spinFor(50);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AlertWindowTest, MuteAndPlayToggle) {
    // -1: silent from the start, yet "静音" turns into "播放" and then plays.
    for (const int warmSec : {-1, 0}) {
        QPointer<CShowWarmDlg> window =
            open(add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", warmSec))->id());
        ASSERT_FALSE(window.isNull());
        auto* mute = control<QPushButton>(window, "id1036");
        if (warmSec == 0) {
            EXPECT_TRUE(rings(window));
        } else {
            EXPECT_FALSE(window->isRinging());
            // A silent alarm does not even begin to load its sound; without this check, a sound
            // that is merely late would look the same.
            EXPECT_FALSE(window->isSoundLoading());
        }
        // Neither value needs the ring timer: -1 has nothing to stop and 0 sets no limit.
        EXPECT_FALSE(window->timer(CShowWarmDlg::kRingTimer).isActive());
        EXPECT_EQ(mute->text(), QStringLiteral("静音"));
        mute->click();
        EXPECT_EQ(mute->text(), QStringLiteral("播放"));
        EXPECT_FALSE(window->isRinging());
        mute->click();
        EXPECT_EQ(mute->text(), QStringLiteral("静音"));
        EXPECT_TRUE(rings(window)) << warmSec;
    }
}

// A pipe or /dev/zero as the sound would hold the window (and the scheduler
// waiting for it) for ever: the window opens at once all the same, rings the
// built-in sound and says so.
TEST_F(AlertWindowTest, ASoundThatCannotPlayFallsBackToTheBuiltInOne) {
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString notSound = files.filePath(QStringLiteral("notes.wav"));
    const QString empty = files.filePath(QStringLiteral("empty.mp3"));
    const QString fifo = files.filePath(QStringLiteral("pipe.wav"));
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here,
    // so a plain open would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile text(notSound);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Starts like a wave file and carries the right extension, so only decoding it can show that
    // it holds no sound.
    text.write("RIFF but not a sound at all");
    text.close();
    // Opening for writing creates the file with zero bytes; the temporary object closes it at
    // once.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString note = QStringLiteral("提示音文件无法播放，已改用默认提示音");
    // An empty sound is the built-in one, nothing replaced.
    const std::pair<QString, QString> cases[] = {{files.filePath(QStringLiteral("gone.wav")), note},
                                                 {notSound, note},
                                                 {empty, note},
                                                 {files.path(), note},
                                                 {fifo, note},
                                                 {QStringLiteral("/dev/zero"), note},
                                                 {QString(), QString()}};
    // The cases are a missing file, garbage, an empty file, a directory, a pipe without a writer,
    // an endless device and, last, no path at all.
    for (const auto& [voice, said] : cases) {
        SCOPED_TRACE(voice.toStdString());
        QVariantMap row = alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", 0);
        row[QStringLiteral("warm_voice")] = voice;
        QPointer<CShowWarmDlg> window = open(add(row)->id());
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(rings(window));
        // Read after the ringing has begun, because the verdict on the file comes from the load in
        // the background.
        EXPECT_EQ(window->soundNote(), said);
        EXPECT_EQ(control<QLabel>(window, "soundNote")->isVisible(), !said.isEmpty());
        // Deleted in each pass so that the windows do not ring on together; the fixture's guarded
        // pointer turns null.
        delete window.data();
    }
}

TEST_F(AlertWindowTest, WithoutAudioOutputTheWindowStillOpensAndWorks) {
    // SDL finds no driver of this name, so opening the audio output fails. The variable has to be
    // set before the window starts loading its sound.
    qputenv("SDL_AUDIODRIVER", "no-such-output");
    QPointer<CShowWarmDlg> window =
        open(add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", 30))->id());
    ASSERT_FALSE(window.isNull());
    // The environment may be restored only once loading has ended; earlier, the attempt could
    // still pick up the dummy driver and succeed.
    ASSERT_TRUE(waitUntil([&] { return !window->isSoundLoading(); }));
    // The variable belongs to the whole process, so the tests that follow depend on this as well.
    qputenv("SDL_AUDIODRIVER", "dummy");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isRinging());
    // No output is no fault of the file.
    EXPECT_TRUE(window->soundNote().isEmpty());
    auto* mute = control<QPushButton>(window, "id1036");
    mute->click();
    mute->click();  // "播放" tries again, now with an output
    EXPECT_TRUE(rings(window));
    click(window, "id1035");
    EXPECT_TRUE(closed(window));
}

TEST_F(AlertWindowTest, TaskDeletedMeanwhile) {
    // This fixture has no recorder of its own, so one is set up before the click that raises a
    // message box.
    velmora::web::MessageBoxRecorder boxes;

    // Postponing says so and closes.
    const int first = add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", 30))->id();
    QPointer<CShowWarmDlg> window = open(first);
    ASSERT_TRUE(manager.DeleteTask(first));
    click(window, "id1034");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("任务不存在或已删除，无法延时！"));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(closed(window));

    // The next ring tick closes the window.
    const int second = add(alarmRow(QStringLiteral("b"), 0, "2024-03-01 08:00:00", 30))->id();
    window = open(second);
    ASSERT_TRUE(manager.DeleteTask(second));
    // The alarm has a ring length of 30, so the ring timer is in use; its handler notices that the
    // task is gone and closes the window.
    window->OnTimer(CShowWarmDlg::kRingTimer);
    EXPECT_TRUE(closed(window));

    // Gone before the window opened: no window, nothing rings.
    EXPECT_EQ(open(second), nullptr);
    // Still the one box from postponing: neither the ring tick nor the refused opening says
    // anything.
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(AlertWindowTest, WarnedPowerOffCountsDownThenAsksLogind) {
    // The expected call is a method name with its arguments. In logind, PowerOff and Reboot take
    // one boolean, while TerminateSession takes a session ID.
    struct Case {
        int powerOffType;
        const char* kind;
        Call call;
    };
    const Case cases[] = {
        {1, "[关机]", {QStringLiteral("PowerOff"), {true}}},
        {2, "[重启]", {QStringLiteral("Reboot"), {true}}},
        {3, "[注销]", {QStringLiteral("TerminateSession"), {QStringLiteral("auto")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Cleared in each pass, so the comparison at the end sees this case's calls alone.
        s_logind->clearCalls();
        const int id = add(powerOffRow(0, c.powerOffType))->id();
        QPointer<CShowWarmDlg> window = open(id);
        ASSERT_FALSE(window.isNull());
        const QString kind = QString::fromUtf8(c.kind);
        EXPECT_EQ(window->windowTitle(), kind + QStringLiteral("提示窗口"));
        EXPECT_EQ(text(window, "id1040"), kind + QStringLiteral(" 下班"));
        EXPECT_EQ(control<QPushButton>(window, "id1035")->text(), QStringLiteral("取消"));
        EXPECT_TRUE(control<QLabel>(window, "id1039")->isVisible());
        EXPECT_FALSE(window->isRinging());
        EXPECT_TRUE(window->timer(CShowWarmDlg::kPowerOffTimer).isActive());
        EXPECT_EQ(window->timer(CShowWarmDlg::kPowerOffTimer).interval(), 1000);

        QStringList labels;
        // After tick n the label shows 60 - n: tick 1 gives 59 seconds and tick 59 gives 1. Up to
        // there the task is still open and logind has heard nothing; the 60th tick acts.
        for (int tick = 1; tick <= 59; ++tick) {
            window->OnTimer(CShowWarmDlg::kPowerOffTimer);
            labels << text(window, "id1039");
        }
        EXPECT_EQ(labels.first(), QStringLiteral("计算机将在59秒后") + kind);
        EXPECT_EQ(labels.last(), QStringLiteral("计算机将在1秒后") + kind);
        EXPECT_EQ(state(id), 0);
        EXPECT_TRUE(s_logind->receivedCalls().empty());

        window->OnTimer(CShowWarmDlg::kPowerOffTimer);
        // Completed before the power-off, so it is not missed after the restart.
        EXPECT_EQ(state(id), 1);
        EXPECT_EQ(manager.FindById(id), nullptr);
        // Too late to cancel: the window stays until logind has been asked.
        EXPECT_FALSE(control<QPushButton>(window, "id1035")->isEnabled());
        // A refused close returns false. The window goes by itself a little later, which the next
        // line waits for.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(closed(window));
        // Comparing the whole list also proves that logind was asked once and for nothing else.
        EXPECT_EQ(s_logind->receivedCalls(), std::vector<Call>{c.call});
    }
}

TEST_F(AlertWindowTest, CancelStopsThePowerOff) {
    // One-time: completed, nothing powers off; repeating: only this countdown stops.
    for (const int roundType : {0, 1}) {
        const int id = add(powerOffRow(roundType, 1))->id();
        QPointer<CShowWarmDlg> window = open(id);
        ASSERT_FALSE(window.isNull());
        // Stops halfway through the countdown, with 30 seconds left.
        for (int tick = 1; tick <= 30; ++tick) {
            window->OnTimer(CShowWarmDlg::kPowerOffTimer);
        }
        click(window, "id1035");
        EXPECT_TRUE(closed(window));
        // Waits longer than the delay kept before a power-off, so a request that was already under
        // way would have arrived; checking at once would prove little.
        spinFor(CShowWarmDlg::kPowerOffDelayMs + 200);
        EXPECT_TRUE(s_logind->receivedCalls().empty());
        // Cancelling marks the one-time task as done and drops it from the manager; the repeating
        // one keeps state 0 and stays scheduled.
        EXPECT_EQ(state(id), roundType == 0 ? 1 : 0);
        EXPECT_EQ(manager.FindById(id) == nullptr, roundType == 0);
    }
}

TEST_F(AlertWindowTest, TwoAlertsAtOnceEachRingWithTheirOwnSound) {
    const int first = add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", 0))->id();
    const int second = add(alarmRow(QStringLiteral("b"), 0, "2024-03-01 08:00:00", 0))->id();
    QList<QPointer<CShowWarmDlg>> windows;
    QObject::connect(&manager, &CClockManager::taskDue, &manager,
                     [&](int dueId) { windows.append(open(dueId)); });
    // Both tasks share one due second, so a single query returns both, in the order they were
    // added. Each emission opens a window before the next task is executed.
    for (const int id : manager.DueTaskIds(at("2024-03-01 08:00:00"))) {
        for (const auto& emission : manager.ExecuteById(id)) {
            emission();
        }
    }
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->taskId(), first);
    EXPECT_EQ(windows[1]->taskId(), second);
    EXPECT_TRUE(rings(windows[0]));
    EXPECT_TRUE(rings(windows[1]));

    // Muting one window and finishing the other must not reach across: the second rings on after
    // the first is muted, and the first stays open with its task undone after the second is
    // finished.
    click(windows[0], "id1036");
    EXPECT_FALSE(windows[0]->isRinging());
    EXPECT_TRUE(windows[1]->isRinging());
    click(windows[1], "id1035");
    EXPECT_TRUE(closed(windows[1]));
    EXPECT_EQ(state(second), 1);
    EXPECT_EQ(state(first), 0);
    ASSERT_FALSE(windows[0].isNull());
}

TEST_F(AlertWindowTest, FinishingACountdownDeletesItsRow) {
    // Clock type 5 is a countdown, which also carries its start. The row has no content column, so
    // the window's text box stays empty.
    const int id = add({{QStringLiteral("clock_name"), QStringLiteral("考试")},
                        {QStringLiteral("clock_type"), 5},
                        {QStringLiteral("round_type"), 0},
                        {QStringLiteral("stop_date"), QStringLiteral("2024-03-01 08:00:00")},
                        {QStringLiteral("start_time"), QStringLiteral("2024-02-01 08:00:00")},
                        {QStringLiteral("warm_sec"), 0}})
                       ->id();
    QPointer<CShowWarmDlg> window = open(id);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("[倒计时]提示窗口"));
    EXPECT_TRUE(control<QTextEdit>(window, "id1022")->toPlainText().isEmpty());
    click(window, "id1035");
    EXPECT_TRUE(closed(window));
    // Unlike an alarm, a finished countdown leaves no row with state 1, so the test looks for a
    // missing ID.
    EXPECT_FALSE(column(id, QStringLiteral("ID")).isValid());
}

// The controls look as they do on any skinned window: the skin's colours are
// on their text only, their own parts and backgrounds keep the application's.
TEST_F(AlertWindowTest, ControlsKeepTheApplicationColoursBesideTheirText) {
    CShowWarmDlg* window =
        open(add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", -1))->id());
    ASSERT_NE(window, nullptr);
    // Compares with the palette the application holds for this kind of widget, in the active,
    // inactive and disabled groups, because a style can change one group and leave the others.
    const auto expectApplicationBrush = [](QWidget* widget, QPalette::ColorRole role) {
        widget->ensurePolished();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(widget->palette().brush(group, role),
                      QApplication::palette(widget).brush(group, role))
                << widget->metaObject()->className() << " role " << role << " group " << group;
        }
    };
    // The Window role is the background, so these controls may have coloured text but no
    // background of their own.
    for (const char* id : {"id1040", "id1035", "id1036", "id1034", "id1038", "id1037", "id1056"}) {
        expectApplicationBrush(control<QWidget>(window, id), QPalette::Window);
    }
    // The scroll bar and the viewport are children of the text box and could inherit its text
    // colour, so they are checked apart from the box, which does keep its own colour.
    auto* edit = control<QTextEdit>(window, "id1022");
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        expectApplicationBrush(edit->verticalScrollBar(), role);
        expectApplicationBrush(edit->viewport(), role);
    }
    EXPECT_EQ(edit->palette().color(QPalette::Text).name(), QColor(176, 0, 176).name());
    EXPECT_EQ(control<QCheckBox>(window, "id1037")->palette().color(QPalette::WindowText).name(),
              QColor(168, 84, 0).name());
}

// A close that is no act of the user (the program's, the session's) leaves
// the task undone: a task still due is listed in the missed-task window, a
// one-time task as missed, a repeating one by its skipped occurrence.
TEST_F(AlertWindowTest, ACloseThatIsNoActOfTheUserListsTheTaskAsMissed) {
    struct Case {
        const char* name;
        int roundType;
        bool postponedMeanwhile;
    };
    for (const Case& c : {Case{"one-time", 0, false}, Case{"daily", 1, false},
                          Case{"postponed by other means", 0, true}}) {
        SCOPED_TRACE(c.name);
        // Put back in each pass, because the previous one moved the clock on by 30 seconds.
        clock.set(at("2024-03-01 08:00:00"));
        const int id =
            add(alarmRow(QStringLiteral("a"), c.roundType, "2024-03-01 08:00:00", 0))->id();
        // Tests for membership, not equality: the daily task from the second pass is still
        // scheduled and may be due alongside the new one.
        ASSERT_TRUE(manager.DueTaskIds(at("2024-03-01 08:00:00")).contains(id));
        int found = 0;
        // The lambda refers to a counter that lives for one pass only, so the connection is cut
        // below before that pass ends.
        const QMetaObject::Connection counting =
            QObject::connect(&manager, &CClockManager::missedTasksFound, [&] { ++found; });
        QPointer<CShowWarmDlg> window = open(id);
        ASSERT_FALSE(window.isNull());
        // Past the due second, so a task left undone now counts as missed.
        clock.set(at("2024-03-01 08:00:30"));
        if (c.postponedMeanwhile) {
            // Postponed through the manager, behind the window's back. The task then has a new
            // moment ahead of the clock, so closing the window must not list it.
            ASSERT_TRUE(manager.DelayById(id, 5));
        }
        // A close from the program, unlike a click on the caption's close control, which completes
        // the task.
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(closed(window));
        QObject::disconnect(counting);

        EXPECT_EQ(state(id), 0);
        const bool listedTask = std::any_of(manager.LostTasks().begin(), manager.LostTasks().end(),
                                            [&](const auto& task) { return task->id() == id; });
        const bool listedOccurrence =
            std::any_of(manager.MissedOccurrences().begin(), manager.MissedOccurrences().end(),
                        [&](const auto& entry) { return entry.taskId == id; });
        // The one-time task goes to the lost tasks and the daily one to the missed occurrences,
        // each with one signal; the postponed task goes to neither and sends none.
        EXPECT_EQ(listedTask, c.roundType == 0 && !c.postponedMeanwhile);
        EXPECT_EQ(listedOccurrence, c.roundType == 1);
        EXPECT_EQ(found, c.postponedMeanwhile ? 0 : 1);
        // Still scheduled: repeating, or postponed; a missed one waits in its list.
        EXPECT_EQ(manager.FindById(id) != nullptr, c.roundType == 1 || c.postponedMeanwhile);
    }
}

// The caption's close control finishes once the window has been shown for
// the arming time; a click on it sooner, meant for what was there before the
// window appeared, does nothing.
TEST_F(AlertWindowTest, TheCloseControlFinishesOnlyAfterTheArmingTime) {
    const int id = add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", -1))->id();
    QPointer<CShowWarmDlg> window = open(id);
    ASSERT_FALSE(window.isNull());
    // The rectangle is in the window's coordinates, and the clicks go to the window itself at its
    // centre.
    const QPoint closeControl = window->closeButtonRect().center();
    QTest::mouseClick(window, Qt::LeftButton, {}, closeControl);
    // Leaves time for a deletion to run, so that the window's survival means the early click was
    // ignored.
    spinFor(100);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state(id), 0);

    // Waits for the full arming time on top of the 100 ms already spent, so the second click falls
    // after it.
    spinFor(int(DeliberateKeys::kArmingTime.count()));
    QTest::mouseClick(window, Qt::LeftButton, {}, closeControl);
    EXPECT_TRUE(closed(window));
    EXPECT_EQ(state(id), 1);
}

// Counts the paint events of every widget, by object name.
class PaintCounter final : public QObject {
public:
    // A filter on the application object sees the events of the widgets before they do, so none
    // needs a filter of its own.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    // A name that was not painted gives 0.
    int paints(const char* name) const { return m_paints.value(QString::fromLatin1(name)); }

protected:
    // Returns false so that the event goes on to its widget; the filter counts and does not change
    // the painting.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_paints[watched->objectName()];
        }
        return false;
    }

private:
    QHash<QString, int> m_paints;
};

// A newly shown window is painted whole once; its controls are not painted a
// second time for having been shown. Opened from a queued call, as the
// scheduler's due tasks reach the window thread.
TEST_F(AlertWindowTest, ANewWindowIsPaintedOnce) {
    const int id = add(alarmRow(QStringLiteral("a"), 0, "2024-03-01 08:00:00", -1))->id();
    // Has to exist before the window opens, or the first paints would go uncounted.
    PaintCounter counter;
    // The window opens only once the event loop runs, which happens inside the wait below; by then
    // the lambda's references are still valid.
    QMetaObject::invokeMethod(
        qApp, [&] { open(id); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return counter.paints("id1035") > 0; }));
    // Leaves time for a second round of painting to arrive; without it the count of 1 would hold
    // simply because the check came early.
    spinFor(300);
    for (const char* control : {"id1040", "id1055", "id1022", "id1035", "id1036"}) {
        EXPECT_EQ(counter.paints(control), 1) << control;
    }
}

}  // namespace
