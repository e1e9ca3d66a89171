#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "shared/platform/AtomicFile.h"

using namespace velmora::platform;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bookrack.rack"));
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    ASSERT_TRUE(writeFileAtomically(path, "new contents"));
    EXPECT_EQ(readAll(path), QByteArray("new contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(AtomicFile, FailureIsReportedAndKeepsThePreviousFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    ASSERT_TRUE(writeFileAtomically(path, "kept"));
    // A folder that refuses new files makes the temporary file impossible.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const WriteResult result = writeFileAtomically(path, "lost");
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores folder permissions";
    }
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(readAll(path), QByteArray("kept"));
}

TEST(AtomicFile, MissingFolderIsAnError) {
    QTemporaryDir dir;
    const WriteResult result =
        writeFileAtomically(dir.filePath(QStringLiteral("no/such/file")), "x");
    EXPECT_FALSE(result.ok);
}
