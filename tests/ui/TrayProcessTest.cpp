// The built alarmdesk program's tray icon in a real notification area: a
// private X server with trayer as the tray host, clicks and keys through
// xdotool.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <memory>

#include "support/NameLookups.h"
#include "support/TrayHost.h"
#include "support/VirtualDisplay.h"
#include "support/Wait.h"
#include "support/XDoTool.h"
#include "ui/ProgramProcess.h"

using velmora::test::waitUntil;

namespace {

const QString kIconTitle = QStringLiteral("alarmdesk");
const QString kMainTitle = QStringLiteral("Velmora闹钟");
const QString kAboutTitle = QStringLiteral("关于 alarmdesk");

class TrayProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (x.display().isEmpty()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        ASSERT_TRUE(tray.start());
    }

    // The program started hidden, once its icon sits in the tray.
    std::unique_ptr<Program> startHidden() {
        auto program = std::make_unique<Program>(folders, QStringList{QStringLiteral("-hide")},
                                                 QStringLiteral("xcb"), x.display());
        EXPECT_TRUE(waitUntil([&] { return !icon(*program).isEmpty(); }, 20000))
            << program->errors().toStdString();
        return program;
    }
    QString icon(const Program& program) const {
        return xdotool.visibleWindow(program.pid(), kIconTitle);
    }
    bool shows(const Program& program, const QString& title) const {
        return !xdotool.visibleWindow(program.pid(), title).isEmpty();
    }
    int visibleWindows(const Program& program) const {
        return int(xdotool.visibleWindowTitles(program.pid()).size());
    }

    // Opens the tray menu and picks the item `upPresses` from the bottom:
    // with nothing selected, Up starts at the last item.
    void chooseFromMenu(const Program& program, int upPresses) {
        const int before = visibleWindows(program);
        ASSERT_TRUE(xdotool.click(icon(program), 3));
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(program) == before + 1; }, 10000));
        QStringList keys(upPresses, QStringLiteral("Up"));
        keys += QStringLiteral("Return");
        ASSERT_TRUE(xdotool.key(keys));
    }

    // Members end in reverse order: the program, the tray host, then the X
    // server, whatever the test's outcome.
    velmora::test::VirtualDisplay x;
    velmora::test::XDoTool xdotool{x.environment()};
    velmora::test::TrayHost tray{x};
    ProgramFolders folders;
};

constexpr int kAboutFromBottom = 2;  // "关于我们"
constexpr int kExitFromBottom = 1;   // "退出(Exit)"

TEST_F(TrayProcessTest, LeftClickShowsTheWindowAndTheMenuReachesAboutAndExit) {
    const std::unique_ptr<Program> program = startHidden();
    ASSERT_FALSE(icon(*program).isEmpty());
    EXPECT_FALSE(shows(*program, kMainTitle));

    ASSERT_TRUE(xdotool.click(icon(*program), 1));
    EXPECT_TRUE(waitUntil([&] { return shows(*program, kMainTitle); }, 10000));

    chooseFromMenu(*program, kAboutFromBottom);
    EXPECT_TRUE(waitUntil([&] { return shows(*program, kAboutTitle); }, 10000));
    // Escape: its OK button would open the home page.
    ASSERT_TRUE(xdotool.key({QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([&] { return !shows(*program, kAboutTitle); }, 10000));

    chooseFromMenu(*program, kExitFromBottom);
    ASSERT_TRUE(program->waitForExit());
    EXPECT_TRUE(program->exitedNormallyWithZero()) << program->errors().toStdString();
    EXPECT_FALSE(QFile::exists(folders.lockFile()));
    // Nothing the program started is left running.
    EXPECT_TRUE(waitUntil([&] { return folders.runningProcesses().isEmpty(); }, 5000))
        << folders.runningProcesses().size();
}

// "退出(Exit)" while every page waits on a resolver that never answers.
TEST_F(TrayProcessTest, ExitDoesNotWaitForANameLookup) {
    ASSERT_FALSE(velmora::test::stalledResolverLibrary().isEmpty());
    folders.stallNameLookups();
    const std::unique_ptr<Program> program = startHidden();
    ASSERT_FALSE(icon(*program).isEmpty());
    velmora::test::spinFor(1000);  // past the start-up update check
    chooseFromMenu(*program, kExitFromBottom);
    ASSERT_TRUE(program->waitForExit(3000));
    EXPECT_TRUE(program->exitedNormallyWithZero()) << program->errors().toStdString();
    EXPECT_FALSE(QFile::exists(folders.lockFile()));
}

TEST_F(TrayProcessTest, TheIconComesBackWhenTheTrayHostDoes) {
    const std::unique_ptr<Program> program = startHidden();
    ASSERT_FALSE(icon(*program).isEmpty());

    tray.stop();
    ASSERT_TRUE(waitUntil([&] { return icon(*program).isEmpty(); }, 10000));
    ASSERT_TRUE(tray.start());
    ASSERT_TRUE(waitUntil([&] { return !icon(*program).isEmpty(); }, 10000));

    // The new icon answers clicks.
    ASSERT_TRUE(xdotool.click(icon(*program), 1));
    EXPECT_TRUE(waitUntil([&] { return shows(*program, kMainTitle); }, 10000));

    ASSERT_EQ(::kill(pid_t(program->pid()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForExit());
    EXPECT_TRUE(program->exitedNormallyWithZero());
}

}  // namespace
