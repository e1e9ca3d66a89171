#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shared/platform/IniFile.h"

using namespace velmora::platform;

namespace {
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}  // namespace

TEST(IniFile, ReadsSectionsCaseInsensitivelyWithDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    writeText(path,
              "; chime\r\n[alarmdesk]\r\nzdbs = 2\r\n\r\n[TIME_UPDATE]\r\nAUTO_CHECK=1\r\n"
              "INTERVAL=abc\r\nLAST_TIME=2026-12-15 08:00:00\r\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.intValue(QStringLiteral("ALARMDESK"), QStringLiteral("ZDBS"), 7), 2);
    EXPECT_EQ(ini.intValue(QStringLiteral("time_update"), QStringLiteral("auto_check"), 0), 1);
    EXPECT_EQ(ini.intValue(QStringLiteral("TIME_UPDATE"), QStringLiteral("INTERVAL"), 5), 0);
    EXPECT_EQ(ini.intValue(QStringLiteral("TIME_UPDATE"), QStringLiteral("MISSING"), 5), 5);
    EXPECT_EQ(ini.value(QStringLiteral("TIME_UPDATE"), QStringLiteral("LAST_TIME")),
              QStringLiteral("2026-12-15 08:00:00"));
    EXPECT_EQ(ini.value(QStringLiteral("nope"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(IniFile, SaveKeepsCommentsAndOtherKeysAndRoundTrips) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    writeText(path, "[a]\n; note\nx=1\ny=2\n");
    IniFile ini(path);
    ini.setValue(QStringLiteral("A"), QStringLiteral("X"), 5);
    ini.setValue(QStringLiteral("b"), QStringLiteral("name"), QStringLiteral("中文 值"));
    ini.remove(QStringLiteral("a"), QStringLiteral("y"));
    ASSERT_TRUE(ini.save());

    const IniFile again(path);
    EXPECT_EQ(again.intValue(QStringLiteral("a"), QStringLiteral("x"), 0), 5);
    EXPECT_FALSE(again.contains(QStringLiteral("a"), QStringLiteral("y")));
    EXPECT_EQ(again.value(QStringLiteral("b"), QStringLiteral("name")), QStringLiteral("中文 值"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("; note"));
}

TEST(IniFile, MissingFileIsEmptyAndSaveCreatesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.ini"));
    IniFile ini(path);
    EXPECT_FALSE(ini.contains(QStringLiteral("s"), QStringLiteral("k")));
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(IniFile(path).value(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("v"));
}
