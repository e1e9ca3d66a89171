/*
 * Checks where a program's configuration, data and resources are looked for. The folder tests work
 * below an isolated home, write a DATAPATH entry into a program's profile and ask dataDir() for
 * the result. Each profile test uses a program name of its own, so a setting left by one does not
 * reach the others. The last tests cover the choice between the executable's folder and the
 * installed share folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "support/TestEnvironment.h"

using namespace velmora::platform;

TEST(ProgramFolders, ConfigAndDataLiveUnderTheXdgFolders) {
    const QString home = velmora::test::isolatedHome();
    // An empty home would make the expected paths start at the root.
    ASSERT_FALSE(home.isEmpty());
    const QString config = configDir(QStringLiteral("alarmdesk"));
    EXPECT_EQ(config, home + QStringLiteral("/config/velmora/alarmdesk"));
    // The folder must already exist when its path is returned, so callers can write there at once.
    EXPECT_TRUE(QFileInfo(config).isDir());

    const QString data = dataDir(QStringLiteral("alarmdesk"));
    EXPECT_EQ(data, home + QStringLiteral("/data/velmora/alarmdesk"));
    EXPECT_TRUE(QFileInfo(data).isDir());
}

TEST(ProgramFolders, DataPathSettingWinsAndIsNotCreated) {
    const QString program = QStringLiteral("datapath-test");
    const QString wanted = velmora::test::isolatedHome() + QStringLiteral("/elsewhere/db");
    IniFile profile(userProfilePath(program));
    // The slash at the end must not reach the result: elsewhere/db/ comes back as elsewhere/db.
    profile.setValue(QString(), QStringLiteral("DATAPATH"), wanted + u'/');
    ASSERT_TRUE(profile.save());

    EXPECT_EQ(dataDir(program), wanted);
    EXPECT_FALSE(QFileInfo::exists(wanted));
}

TEST(ProgramFolders, TheDataPathSettingFollowsEveryChangeOfTheProfile) {
    // The profile is read once and kept, but never kept past a change: one
    // through the program's own writer, or the file replaced by anything else.
    const QString program = QStringLiteral("datapath-changes");
    const QString home = velmora::test::isolatedHome();
    const QString path = userProfilePath(program);
    IniFile profile(path);
    profile.setValue(QString(), QStringLiteral("DATAPATH"), home + QStringLiteral("/a"));
    ASSERT_TRUE(profile.save());
    EXPECT_EQ(dataDir(program), home + QStringLiteral("/a"));
    // Asked again with nothing changed, so a kept value has to give the same answer as a fresh
    // read.
    EXPECT_EQ(dataDir(program), home + QStringLiteral("/a"));

    profile.setValue(QString(), QStringLiteral("DATAPATH"), home + QStringLiteral("/b"));
    ASSERT_TRUE(profile.save());
    EXPECT_EQ(dataDir(program), home + QStringLiteral("/b"));

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed at the end of this block, so the new text is written out before
        // dataDir() looks again.
        file.write((QStringLiteral("DATAPATH=") + home + QStringLiteral("/longer")).toUtf8());
    }
    EXPECT_EQ(dataDir(program), home + QStringLiteral("/longer"));

    // A profile that is a link to a device is ignored, not read for ever.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    // With the profile ignored there is no DATAPATH, and the default data folder applies again.
    EXPECT_EQ(dataDir(program), home + QStringLiteral("/data/velmora/") + program);
}

TEST(ProgramFolders, ProgramDirIsTheExecutableFolderInABuildTree) {
    EXPECT_EQ(GetProgramDir(), QCoreApplication::applicationDirPath());
    EXPECT_FALSE(GetProgramDir().endsWith(u'/'));
}

TEST(ProgramFolders, AnInstalledProgramFindsItsResourcesUnderShare) {
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // No resource folder yet: the executable's own folder, as in a build tree.
    EXPECT_EQ(programDirFor(bin), bin);
    // Creating this folder is the only change between the checks, so its presence alone moves the
    // answer from usr/bin to usr/share/velmora.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("usr/share/velmora"))));
    EXPECT_EQ(programDirFor(bin), root.filePath(QStringLiteral("usr/share/velmora")));
    EXPECT_EQ(programDirFor(bin + u'/'), root.filePath(QStringLiteral("usr/share/velmora")));
}
