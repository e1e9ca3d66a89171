#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "alarmdesk/ui/settings/CSettingDlg.h"
#include "alarmdesk/ui/settings/CShowZDDlg.h"
#include "alarmdesk/ui/settings/ChimeClockView.h"
#include "alarmdesk/ui/settings/ChimePagePanel.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"
#include "web/HttpTestServer.h"

using velmora::test::waitUntil;

namespace {

const QByteArray kChimePage = "/ad/clock/zdwarm.php";

// The hourly chime of a main window on a hand-set clock; the voice goes to
// SDL's dummy output, the chime page to a local test server.
class HourlyChimeTest : public MainWindowFixture {
protected:
    static void SetUpTestSuite() {
        // Set here: CTest passes a GUI test only its platform variable.
        qputenv("SDL_AUDIODRIVER", "dummy");
        s_server = std::make_unique<HttpTestServer>();
        velmora::platform::IniFile profile(velmora::platform::userProfilePath(
            QString::fromLatin1(velmora::platform::kAlarmProgram)));
        profile.setValue(QStringLiteral("server"), QStringLiteral("site_root"), s_server->url(""));
        ASSERT_TRUE(profile.save());
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        MainWindowFixture::SetUp();
        s_server->setResponse(kChimePage, {404, "gone"});
    }

    CalarmdeskDlg& openWithMode(int mode) {
        CalarmdeskDlg::Options o = options();
        o.settingsFile = dir.filePath(QStringLiteral("setting.ini"));
        CalarmdeskDlg& w = open(o);
        w.setChimeMode(mode);
        return w;
    }

    // One check at each moment, in order.
    void checkAt(std::initializer_list<const char*> moments) {
        for (const char* moment : moments) {
            clock.set(at(moment));
            window->CheckHourlyChime();
        }
    }

    void TearDown() override {
        for (CShowZDDlg* chime : chimeWindows()) {
            delete chime;
        }
        MainWindowFixture::TearDown();
    }

    static QList<CShowZDDlg*> chimeWindows() {
        QList<CShowZDDlg*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* chime = qobject_cast<CShowZDDlg*>(widget)) {
                found += chime;
            }
        }
        return found;
    }
    static int chimeWindowCount() { return int(chimeWindows().size()); }

    QString voice() const { return window->chimeSound().soundPath(); }
    // The voice loads off the window's thread: sounding a moment later.
    bool voiceSounds() const {
        return waitUntil([&] { return window->chimeSound().deviceId() != -1; });
    }

    static inline std::unique_ptr<HttpTestServer> s_server;
};

struct ModeCase {
    const char* name;
    int mode;
    const char* hour;       // checked one second before and at this moment
    const char* voiceFile;  // null: silent
    bool window;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChimeModeTest : public HourlyChimeTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ChimeModeTest, EachModeSpeaksAndShowsWhatItSays) {
    const ModeCase& c = GetParam();
    openWithMode(c.mode);
    QDateTime before = at(c.hour).addSecs(-1);
    clock.set(before);
    window->CheckHourlyChime();
    EXPECT_TRUE(voice().isEmpty());
    EXPECT_EQ(window->chimeWindow(), nullptr);

    checkAt({c.hour});
    if (c.voiceFile != nullptr) {
        ASSERT_TRUE(voiceSounds());
        EXPECT_TRUE(voice().endsWith(QStringLiteral("/sound/zd/") + QLatin1String(c.voiceFile)))
            << voice().toStdString();
    } else {
        EXPECT_TRUE(voice().isEmpty()) << voice().toStdString();
    }
    EXPECT_EQ(window->chimeWindow() != nullptr, c.window);
    EXPECT_EQ(chimeWindowCount(), c.window ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChimeModeTest,
    ::testing::Values(ModeCase{"VoiceOnlyAt23", 2, "2024-03-01 23:00:00", "023.wav", false},
                      ModeCase{"VoiceOnlyAtMidnight", 2, "2024-03-02 00:00:00", "000.wav", false},
                      ModeCase{"WindowOnly", 1, "2024-03-01 13:00:00", nullptr, true},
                      ModeCase{"WindowAndVoice", 0, "2024-03-01 13:00:00", "013.wav", true},
                      ModeCase{"Off", 3, "2024-03-01 13:00:00", nullptr, false},
                      ModeCase{"UnknownModeDoesNothing", 7, "2024-03-01 13:00:00", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HourlyChimeTest, OnlyTheFirstSecondOfAnHourChimes) {
    openWithMode(2);
    checkAt({"2024-03-01 10:29:59", "2024-03-01 10:30:00", "2024-03-01 10:59:00",
             "2024-03-01 11:00:59", "2024-03-01 11:01:00"});
    EXPECT_TRUE(voice().isEmpty());
    // The first check after start-up chimes only at the hour's very second.
    EXPECT_EQ(chimeWindowCount(), 0);
}

TEST_F(HourlyChimeTest, ALateCheckStillChimesTheHourOnce) {
    openWithMode(1);
    // The tick of 23:00:00 came three seconds late, then twice in a second.
    checkAt({"2024-03-01 22:59:59", "2024-03-01 23:00:03"});
    EXPECT_EQ(chimeWindowCount(), 1);
    checkAt({"2024-03-01 23:00:03", "2024-03-01 23:00:04", "2024-03-01 23:00:05"});
    EXPECT_EQ(chimeWindowCount(), 1);
}

TEST_F(HourlyChimeTest, TwoChecksInTheHoursSecondChimeOnce) {
    openWithMode(1);
    checkAt({"2024-03-01 22:59:59", "2024-03-01 23:00:00", "2024-03-01 23:00:00"});
    EXPECT_EQ(chimeWindowCount(), 1);
}

TEST_F(HourlyChimeTest, AJumpPastTheHourDoesNotChimeLate) {
    openWithMode(1);
    // A suspend from 22:50 to 23:00:30.
    checkAt({"2024-03-01 22:50:00", "2024-03-01 23:00:30"});
    EXPECT_EQ(chimeWindowCount(), 0);
}

TEST_F(HourlyChimeTest, AMissingVoiceFileIsSilent) {
    openWithMode(2);
    // Hour 24 has no file: what a broken resource folder would give.
    velmora::platform::CSoundPlayer player;
    bool failed = false;
    QObject::connect(&player, &velmora::platform::CSoundPlayer::failed, [&] { failed = true; });
    player.Play(HourlyChimeRule::voicePath(24), false, false);
    EXPECT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_EQ(player.deviceId(), -1);
    EXPECT_TRUE(player.soundPath().isEmpty());
}

// The offscreen platform activates every window it shows, and Xvfb without a
// window manager activates none, so neither can show the focus staying put:
// the window's attributes that ask for it are checked instead.
TEST_F(HourlyChimeTest, TheWindowSlidesUpBottomRightStaysAndSlidesOut) {
    openWithMode(1);
    checkAt({"2024-03-01 08:59:59", "2024-03-01 09:00:00"});
    QPointer<CShowZDDlg> chime = window->chimeWindow();
    ASSERT_NE(chime, nullptr);
    EXPECT_TRUE(chime->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(chime->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(chime->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(chime->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    // Titled for task switchers, while the caption band stays blank.
    EXPECT_EQ(chime->windowHandle()->title(), QStringLiteral("整点报时"));
    EXPECT_TRUE(chime->windowTitle().isEmpty());
    EXPECT_TRUE(chime->isSliding());
    EXPECT_GT(chime->y(), chime->restingGeometry().y());

    ASSERT_TRUE(waitUntil([&] { return !chime->isSliding(); }, 3000));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(chime->geometry().bottomRight(), area.bottomRight());
    EXPECT_TRUE(chime->closeTimer().isActive());
    EXPECT_EQ(chime->closeTimer().interval(), 15000);
    EXPECT_EQ(chime->clockPage()->findChild<QLabel*>(QStringLiteral("zdtime"))->text(),
              QStringLiteral("09:00"));

    // Timer 1424: it slides out and is gone.
    chime->OnTimer(CShowZDDlg::TIMER_CLOSE);
    EXPECT_FALSE(chime->closeTimer().isActive());
    EXPECT_TRUE(chime->isSliding());
    ASSERT_TRUE(waitUntil([&] { return chime.isNull(); }, 3000));
}

TEST_F(HourlyChimeTest, TheChimePageIsKeptOnlyWithItsLoadOkElement) {
    openWithMode(1);
    s_server->setResponse(kChimePage,
                          {200, "<html><body><p id=\"load_ok\">整点</p></body></html>"});
    checkAt({"2024-03-01 08:59:59", "2024-03-01 09:00:00"});
    CShowZDDlg* kept = window->chimeWindow();
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->showsServerPage());  // its own page while the page loads
    EXPECT_TRUE(waitUntil([&] { return kept->showsServerPage(); }));
    // The maker's page fills the window alone, once the layout has followed.
    EXPECT_TRUE(kept->clockPage()->isHidden());
    EXPECT_TRUE(waitUntil([&] { return kept->serverPage()->geometry() == kept->contentsRect(); }));

    s_server->setResponse(kChimePage, {200, "<html><body><p>整点</p></body></html>"});
    const int hits = s_server->hits(kChimePage);
    checkAt({"2024-03-01 09:59:59", "2024-03-01 10:00:00"});
    CShowZDDlg* refused = window->chimeWindow();
    ASSERT_NE(refused, nullptr);
    ASSERT_TRUE(waitUntil([&] { return s_server->hits(kChimePage) == hits + 1; }));
    velmora::test::spinFor(200);
    EXPECT_FALSE(refused->showsServerPage());
    EXPECT_FALSE(refused->clockPage()->isHidden());
}

// Offline (the page answers 404 here) the window is not left mostly blank:
// under its clock line the panel shows the program's built-in page, the one
// the home tab shows offline.
TEST_F(HourlyChimeTest, WithoutItsPageTheWindowShowsTheBuiltInPageUnderItsClock) {
    openWithMode(1);
    const int hits = s_server->hits(kChimePage);
    checkAt({"2024-03-01 08:59:59", "2024-03-01 09:00:00"});
    CShowZDDlg* chime = window->chimeWindow();
    ASSERT_NE(chime, nullptr);
    ASSERT_TRUE(waitUntil([&] { return s_server->hits(kChimePage) == hits + 1; }));
    velmora::test::spinFor(200);
    ASSERT_TRUE(waitUntil([&] { return !chime->isSliding(); }, 3000));

    ChimePagePanel* panel = chime->serverPage();
    EXPECT_FALSE(chime->showsServerPage());
    EXPECT_EQ(panel->currentAddress(), velmora::web::CADShowHDlg::fallbackAddress(
                                           QString::fromLatin1(velmora::platform::kAlarmProgram)));
    EXPECT_TRUE(panel->toPlainText().contains(QStringLiteral("联网失败，请检查网络")))
        << panel->toPlainText().toStdString();
    // The clock line on top, the page filling the rest down to the bottom.
    const QRect area = chime->contentsRect();
    EXPECT_EQ(chime->clockPage()->geometry().top(), area.top());
    EXPECT_EQ(panel->geometry().top(), chime->clockPage()->geometry().bottom() + 1);
    EXPECT_EQ(panel->geometry().bottom(), area.bottom());
    EXPECT_LT(chime->clockPage()->height(), area.height() / 2);
}

// Answers the next modal settings dialog: chooses chime mode `mode`, then OK.
void answerSettings(int radioId) {
    QTimer::singleShot(0, [radioId] {
        auto* settings = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(settings, nullptr);
        settings->findChild<QRadioButton*>(QStringLiteral("id%1").arg(radioId))->click();
        settings->findChild<QPushButton*>(QStringLiteral("id1"))->click();
    });
}

TEST_F(HourlyChimeTest, ANewModeFromTheSettingsAppliesAtTheNextHour) {
    openWithMode(3);
    checkAt({"2024-03-01 09:59:59", "2024-03-01 10:00:00"});
    EXPECT_TRUE(voice().isEmpty());
    EXPECT_EQ(chimeWindowCount(), 0);

    answerSettings(1067);  // 窗口+语音
    window->action(CalarmdeskDlg::ID_SETTINGS)->trigger();
    EXPECT_EQ(window->chimeMode(), 0);
    EXPECT_EQ(velmora::platform::IniFile(dir.filePath(QStringLiteral("setting.ini")))
                  .value(QStringLiteral("alarmdesk"), QStringLiteral("zdbs")),
              QStringLiteral("0"));

    checkAt({"2024-03-01 10:59:59", "2024-03-01 11:00:00"});
    ASSERT_TRUE(voiceSounds());
    EXPECT_TRUE(voice().endsWith(QStringLiteral("/sound/zd/011.wav")));
    EXPECT_EQ(chimeWindowCount(), 1);
}

// A setting.ini that cannot be written: "确定" says so as the time sync's
// "保存" does, the box stays open and the chime mode stays as it was.
TEST_F(HourlyChimeTest, AnUnwritableSettingsFileIsReported) {
    QFile blocker(dir.filePath(QStringLiteral("blocker")));  // a file, not a folder
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CalarmdeskDlg::Options o = options();
    o.settingsFile = dir.filePath(QStringLiteral("blocker/setting.ini"));
    CalarmdeskDlg& w = open(o);
    w.setChimeMode(3);
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* settings = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(settings, nullptr);
        settings->findChild<QRadioButton*>(QStringLiteral("id1067"))->click();
        settings->findChild<QPushButton*>(QStringLiteral("id1"))->click();
        stayedOpen = settings->isVisible();
        settings->findChild<QPushButton*>(QStringLiteral("id2"))->click();
    });
    w.action(CalarmdeskDlg::ID_SETTINGS)->trigger();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(QStringLiteral("设置保存失败：")))
        << messages.shown()[0].text.toStdString();
    EXPECT_EQ(w.chimeMode(), 3);
}

TEST_F(HourlyChimeTest, TheTimeSyncButtonAsksTheMainWindowAndStaysOpen) {
    openWithMode(0);
    QAction* timeSync = window->action(CalarmdeskDlg::ID_TIME_SYNC);
    timeSync->setEnabled(true);  // its window is another part's
    int syncs = 0;
    QObject::connect(timeSync, &QAction::triggered, [&] { ++syncs; });
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* settings = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(settings, nullptr);
        settings->findChild<QPushButton*>(QStringLiteral("id1053"))->click();
        waitUntil([&] { return syncs == 1; }, 2000);
        stayedOpen = settings->isVisible();
        settings->findChild<QPushButton*>(QStringLiteral("id2"))->click();
    });
    window->action(CalarmdeskDlg::ID_SETTINGS)->trigger();
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(stayedOpen);
    // Cancelled: nothing written.
    EXPECT_EQ(window->chimeMode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("setting.ini"))));
}

}  // namespace
