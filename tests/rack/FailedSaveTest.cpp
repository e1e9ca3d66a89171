// Each of the reader's own files when its save fails (the fault shim fails
// every write in the test's folder): the file keeps its old bytes and the
// result names it with the reason.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>

#include "support/FileFaults.h"
#include "velreader/rack/BookRack.h"
#include "velreader/rack/BookmarkStore.h"
#include "velreader/rack/ChapterRuleStore.h"

using velmora::platform::WriteResult;
using velmora::test::InjectedFaults;

namespace {

// A file that cannot be opened gives the same empty bytes as an empty one, so callers must rule
// out an empty result before comparing.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name serves three ends: the file's name in the test folder, the printed parameter and, once
// cleaned, the test's name.
struct ReaderFile {
    const char* name;
    // Adds one more entry to the file's store and saves it.
    std::function<WriteResult(const QString& path, int entry)> addAndSave;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderFile.
void PrintTo(const ReaderFile& file, std::ostream* os) {
    *os << file.name;
}

class FailedSaveTest : public ::testing::TestWithParam<ReaderFile> {};

TEST_P(FailedSaveTest, KeepsTheOldFileAndNamesItWithTheReason) {
    ASSERT_TRUE(InjectedFaults::available()) << "the fault shim is not preloaded";
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(GetParam().name));
    // Saved before the faults exist, so there is an old file to lose.
    ASSERT_TRUE(GetParam().addAndSave(path, 1));
    const QByteArray old = bytesOf(path);
    ASSERT_FALSE(old.isEmpty());

    const InjectedFaults faults(QStringLiteral("write:*"), {dir.path()});
    // Entry 2 differs from entry 1, so a save that got through would change the bytes compared
    // below.
    const WriteResult result = GetParam().addAndSave(path, 2);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, path);
    // The fault names no error of its own; a failed write then reports a full disk.
    EXPECT_EQ(result.error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(bytesOf(path), old);
}

// Each function opens a new store on the path and loads it before adding, so the second call
// starts from what the first one saved.
INSTANTIATE_TEST_SUITE_P(
    EachFile, FailedSaveTest,
    ::testing::Values(ReaderFile{"bookrack.rack",
                                 [](const QString& path, int entry) {
                                     BookRack rack(path);
                                     rack.LoadRack();
                                     rack.add(FileData::forImport(
                                         QStringLiteral("/书/%1.txt").arg(entry)));
                                     return rack.SaveRack();
                                 }},
                      ReaderFile{"bookmarks.json",
                                 [](const QString& path, int entry) {
                                     BookmarkStore store(path);
                                     store.load();
                                     store.add(
                                         "key", QStringLiteral("/书/一.txt"),
                                         Bookmark{entry, 1, QStringLiteral("书签"), QString()});
                                     return store.save();
                                 }},
                      ReaderFile{"chapter-rules.json",
                                 [](const QString& path, int entry) {
                                     ChapterRuleStore store(path);
                                     store.load();
                                     store.setBookRule("key", QStringLiteral("/书/一.txt"),
                                                       QStringLiteral("^第%1章").arg(entry));
                                     return store.save();
                                 }}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest allows letters, digits and underscores in a parameter's name:
        // chapter-rules.json becomes chapter_rules_json.
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

}  // namespace
