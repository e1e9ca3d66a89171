/*
 * Starts the application object against a temporary folder and checks what start-up makes of the
 * settings file, a broken database and the command line. The fixture supplies options that point
 * into that folder and records the message boxes. A test writes its files first, then builds the
 * app and calls InitInstance. The app is a local of the test, so it is gone before the fixture's
 * folder is removed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "alarmdesk/ui/main/CalarmdeskApp.h"
#include "shared/web/MessageBoxRecorder.h"

namespace {

class StartupTest : public ::testing::Test {
protected:
    CalarmdeskApp::Options options() const {
        CalarmdeskApp::Options o;
        o.singleInstance = false;
        o.dataFolder = dir.path();
        o.settingsFile = dir.filePath(QStringLiteral("setting.ini"));
        o.window.hotKeys = false;
        o.window.versionCheck = false;
        return o;
    }
    // A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test
    // runs on.
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // GoogleTest builds a new fixture object for each test and parameter, so no case sees files
    // written by another.
    QTemporaryDir dir;
    velmora::web::MessageBoxRecorder messages;
};

struct ChimeCase {
    const char* name;
    const char* settings;  // null: no setting.ini
    int mode;
};
void PrintTo(const ChimeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChimeModeTest : public StartupTest, public ::testing::WithParamInterface<ChimeCase> {};

TEST_P(ChimeModeTest, TheChimeModeComesFromSettingIni) {
    if (GetParam().settings) {
        write(QStringLiteral("setting.ini"), GetParam().settings);
    }
    CalarmdeskApp app(options());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.chimeMode(), GetParam().mode);
    EXPECT_EQ(app.mainWindow()->chimeMode(), GetParam().mode);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Mode 0 is expected both without a file and when zdbs stands in another section. The third case
// mixes upper-case names, spaces around the equals sign and CR LF line ends, and still has to give
// 3.
INSTANTIATE_TEST_SUITE_P(Startup, ChimeModeTest,
                         ::testing::Values(ChimeCase{"NoFile", nullptr, 0},
                                           ChimeCase{"Mode2", "[alarmdesk]\nzdbs=2\n", 2},
                                           ChimeCase{"NamesInAnyCase",
                                                     "[ALARMDESK]\r\nZDBS = 3\r\n", 3},
                                           ChimeCase{"OtherSection", "[TIME_UPDATE]\nzdbs=1\n", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedIsReportedAndStartUpStops) {
    // 33 bytes repeated 64 times put 2112 bytes of plain text where the database belongs.
    write(QStringLiteral("Clocks.db"),
          QByteArray("not a database at all, just text\n").repeated(64));
    CalarmdeskApp app(options());
    EXPECT_FALSE(app.InitInstance());
    QStringList texts;
    for (const auto& box : messages.shown()) {
        texts << box.text;
        EXPECT_EQ(box.parent, app.mainWindow());
        EXPECT_TRUE(box.caption.isEmpty());
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("打开数据失败！"),
                                  QStringLiteral("非常抱歉，无法打开程序；\r\n原因：数据加载失败，"
                                                 "重新安装以解决当前问题．")}));
    EXPECT_FALSE(app.mainWindow()->isVisible());
    EXPECT_EQ(app.mainWindow()->scheduler(), nullptr);
}

TEST_F(StartupTest, OnlyTheExactArgumentHideStartsHidden) {
    const QList<QPair<QStringList, bool>> cases = {
        {{QStringLiteral("-hide")}, true},
        {{}, false},
        {{QStringLiteral("-hide ")}, false},
        {{QStringLiteral("/hide")}, false},
        {{QStringLiteral("-HIDE")}, false},
        {{QStringLiteral("-hide"), QStringLiteral("x")}, false},
    };
    // The match is on the whole list: one argument, same case, no trailing space. A second
    // argument turns it off.
    for (const auto& [arguments, hidden] : cases) {
        EXPECT_EQ(CalarmdeskApp::startsHidden(arguments), hidden)
            << arguments.join(u'|').toStdString();
    }
    CalarmdeskApp::Options o = options();
    o.arguments = {QStringLiteral("-hide")};
    CalarmdeskApp app(o);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(app.mainWindow()->isVisible());
}

}  // namespace
