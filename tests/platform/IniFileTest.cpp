/*
 * Checks how IniFile reads, changes and saves settings, mostly through real files in a temporary
 * directory. Changes stay in memory until save, so results are read back through a second object.
 * A path that is not a regular file, or is over the size cap, gives an empty object with a refusal
 * text, and its save fails with that same text. The large test skips the disk and goes through
 * fromBytes and toBytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "shared/platform/IniFile.h"

using namespace velmora::platform;

namespace {
// The file is closed when the function returns, so the text is on disk before a test opens an
// IniFile on it.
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
    // The key exists but abc is no number, so the result is 0; the default 5 is kept for a missing
    // key, as the next check shows.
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
    // A and X differ from the file's a and x in case alone, so this replaces x=1 instead of adding
    // a section. The next call does add one, as b does not exist yet.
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

namespace {
// Gives an empty array when the file cannot be opened, which a comparison with non-empty text then
// reports.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(IniFile, OnlyARegularFileWithinTheCapIsReadAndNoneOtherIsWrittenOver) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("zero.ini"));
    // /dev/zero never ends, so reading it to the end would not return. Going through a link also
    // shows that the target's type counts, not the link's.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    const QString large = dir.filePath(QStringLiteral("large.ini"));
    QByteArray text = "[s]\nk=1\n";
    // The 8 bytes already there put the file 8 bytes over the cap. The valid k=1 in front would
    // show up if the start of the file were read after all.
    text += QByteArray(IniFile::kMaxFileBytes, ';');
    writeText(large, text);

    for (const QString& path : {link, large}) {
        IniFile ini(path);
        EXPECT_FALSE(ini.refusal().isEmpty()) << path.toStdString();
        EXPECT_FALSE(ini.contains(QStringLiteral("s"), QStringLiteral("k")));
        // The change is accepted in memory; it is save that must fail, or the file's unread
        // content would be lost.
        ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
        const WriteResult saved = ini.save();
        EXPECT_FALSE(saved.ok) << path.toStdString();
        EXPECT_EQ(saved.error, ini.refusal());
    }
    // A save that put a new file in the link's place would show here.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QStringLiteral("/dev/zero"));
    EXPECT_EQ(bytesOf(large), text);

    // At the cap exactly, the file is read.
    text.truncate(IniFile::kMaxFileBytes);
    // The cut removed 8 semicolons from the end, so k=1 is still whole.
    writeText(large, text);
    EXPECT_EQ(IniFile(large).value(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("1"));
}

TEST(IniFile, APipeDoesNotBlockTheRead) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("profile.ini"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so the read runs on its
    // own thread with a time limit. The future's destructor waits for that thread, so a stuck
    // reader has to be released before the test can end.
    auto read = std::async(std::launch::async, [&] { return IniFile(fifo).refusal(); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked reader go, so the test ends with its failure.
        QFile writer(fifo);
        EXPECT_TRUE(writer.open(QIODevice::WriteOnly));
        FAIL() << "reading a pipe blocked";
    }
    EXPECT_FALSE(read.get().isEmpty());
}

TEST(IniFile, ManyKeysAndSectionsKeepTheirMeaning) {
    // Names compare without regard to case, the last of a repeated key wins
    // and a repeated section continues the first, at any size.
    QByteArray text = "[Big]\n";
    for (int i = 0; i < 5000; ++i) {
        text += "key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    }
    for (int i = 0; i < 500; ++i) {
        text += "[s" + QByteArray::number(i) + "]\nk=" + QByteArray::number(i) + "\n";
    }
    // Continues [Big] from the top under another case and repeats key17, so the lookup must give
    // last and not 17.
    text += "[BIG]\nKEY17=last\n";
    const IniFile ini = IniFile::fromBytes(text);
    EXPECT_EQ(ini.value(QStringLiteral("big"), QStringLiteral("key17")), QStringLiteral("last"));
    EXPECT_EQ(ini.intValue(QStringLiteral("big"), QStringLiteral("Key4999"), 0), 4999);
    EXPECT_EQ(ini.intValue(QStringLiteral("S499"), QStringLiteral("K"), 0), 499);
    IniFile changed = IniFile::fromBytes(text);
    changed.remove(QStringLiteral("BIG"), QStringLiteral("key0"));
    changed.setValue(QStringLiteral("big"), QStringLiteral("KEY1"), QStringLiteral("x"));
    // Parsing the written bytes again shows that the removal and the change reached the output,
    // not just the object's memory.
    const IniFile again = IniFile::fromBytes(changed.toBytes());
    EXPECT_FALSE(again.contains(QStringLiteral("big"), QStringLiteral("key0")));
    EXPECT_EQ(again.value(QStringLiteral("big"), QStringLiteral("key1")), QStringLiteral("x"));
    EXPECT_EQ(again.value(QStringLiteral("big"), QStringLiteral("key2")), QStringLiteral("2"));
    // The headers s0 to s499 make 500. [Big] and [BIG] do not match "[s", so a lost or doubled
    // section would change the count.
    EXPECT_EQ(again.toBytes().count("[s"), 500);
}
