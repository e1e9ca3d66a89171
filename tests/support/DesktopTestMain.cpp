// The main of test programs whose windows need a real desktop: a private X
// server (Xvfb) with a window manager, so that focus, activation, stacking
// and key presses behave as they do for a user. The program starts them,
// runs itself again on that display and ends them afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <vector>

#include "support/TestDesktop.h"
#include "support/TestEnvironment.h"
#include "support/VirtualDisplay.h"
#include "support/WindowManager.h"

namespace {

// Set for the second run: the display, or why there is none.
constexpr char kDesktopVariable[] = "VELMORA_TEST_DESKTOP";
// Large enough for several reminder windows side by side.
const QString kScreen = QStringLiteral("1600x1200x24");

int runOnDesktop(const QStringList& arguments) {
    velmora::test::VirtualDisplay display(kScreen);
    velmora::test::WindowManager windowManager(display);
    QProcessEnvironment environment = display.environment();
    if (windowManager.start()) {
        environment.insert(QString::fromLatin1(kDesktopVariable), display.display());
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QString::fromLatin1(kDesktopVariable),
                           QStringLiteral("no desktop: ") + windowManager.problem());
    }
    QProcess tests;
    tests.setProcessChannelMode(QProcess::ForwardedChannels);
    tests.setProcessEnvironment(environment);
    tests.start(QCoreApplication::applicationFilePath(), arguments.mid(1));
    if (!tests.waitForFinished(-1) || tests.exitStatus() != QProcess::NormalExit) {
        return 1;
    }
    return tests.exitCode();
}

}  // namespace

namespace velmora::test {

QString desktopProblem() {
    const QString desktop = qEnvironmentVariable(kDesktopVariable);
    return desktop.startsWith(u':') ? QString() : desktop;
}

}  // namespace velmora::test

int main(int argc, char** argv) {
    // GoogleTest takes its own options out of argv; the second run gets them all.
    const std::vector<char*> original(argv, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    velmora::test::isolateUserFolders();
    if (qEnvironmentVariableIsEmpty(kDesktopVariable)) {
        int originalCount = int(original.size());
        QCoreApplication app(originalCount, const_cast<char**>(original.data()));
        return runOnDesktop(QCoreApplication::arguments());
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
