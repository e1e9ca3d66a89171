// The durable save every file of both programs goes through, against real
// failures: each system call it makes failing in turn (the fault shim is
// preloaded into this program) and a real file system that is full.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "shared/platform/AtomicFile.h"
#include "shared/platform/AutostartEntry.h"
#include "shared/platform/IniFile.h"
#include "support/FileFaults.h"

using namespace velmora::platform;
using velmora::test::InjectedFaults;
using velmora::test::SmallFileSystem;

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every entry of the folder, hidden ones (a temporary file) included.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InjectedFaults::available()) << "the fault shim is not preloaded";
        m_path = m_dir.filePath(QStringLiteral("bookrack.rack"));
        ASSERT_TRUE(writeFileAtomically(m_path, m_old));
    }

    // The old file is there byte for byte, alone.
    void expectUntouched() {
        EXPECT_EQ(contentsOf(m_path), m_old);
        EXPECT_EQ(entriesOf(m_dir.path()), QStringList{QStringLiteral("bookrack.rack")});
    }

    QTemporaryDir m_dir;
    QString m_path;
    const QByteArray m_old = QByteArray(1120, 'o');
    const QByteArray m_new = QByteArray(70000, 'n');
};

TEST_F(AtomicFileTest, ReplacesTheFileKeepingItsPermissionsAndLeavesNoTemporaryBehind) {
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0604), 0);
    const WriteResult result = writeFileAtomically(m_path, m_new);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.path, m_path);
    EXPECT_EQ(contentsOf(m_path), m_new);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(entriesOf(m_dir.path()), QStringList{QStringLiteral("bookrack.rack")});
}

struct InjectedFailure {
    const char* fault;
    int error;  // what the result's reason must say
};

class AtomicFileFailureTest : public AtomicFileTest,
                              public ::testing::WithParamInterface<InjectedFailure> {};

// Each call of the save failing: the temporary file cannot be made or given
// the old permissions, the data cannot be written, flushed or closed (where
// a network file system reports it), the rename fails.
TEST_P(AtomicFileFailureTest, KeepsTheOldFileAndSaysWhy) {
    const InjectedFaults faults(QString::fromLatin1(GetParam().fault), {m_dir.path()});
    const WriteResult result = writeFileAtomically(m_path, m_new);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, reasonOf(GetParam().error));
    EXPECT_EQ(result.path, m_path);
    EXPECT_TRUE(result.detail().contains(m_path));
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(EachCall, AtomicFileFailureTest,
                         ::testing::Values(InjectedFailure{"open:1:EACCES", EACCES},
                                           InjectedFailure{"fchmod:1:EIO", EIO},
                                           InjectedFailure{"write:1", ENOSPC},
                                           InjectedFailure{"write:1:EDQUOT", EDQUOT},
                                           InjectedFailure{"fsync:1:EIO", EIO},
                                           InjectedFailure{"close:1:EIO", EIO},
                                           InjectedFailure{"rename:1:EIO", EIO}),
                         [](const auto& info) {
                             std::string name = info.param.fault;
                             std::replace(name.begin(), name.end(), ':', '_');
                             return name;
                         });

// The way SQLite tests its own writes: fail the first call, then the
// second, and so on, until the save gets through. A failure before the
// rename keeps the old file; the folder's open, flush and close come after
// it, when the new contents are in place but not known to be on the disk.
TEST_F(AtomicFileTest, EveryCallFailingInTurnIsReported) {
    for (const char* call : {"open", "fchmod", "write", "fsync", "close", "rename"}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
            ASSERT_LT(nth, 100);
            // Short writes make the data take several calls.
            const InjectedFaults faults(
                QStringLiteral("%1:%2:EIO,write:*:short").arg(QString::fromLatin1(call)).arg(nth),
                {m_dir.path()});
            const WriteResult result = writeFileAtomically(m_path, m_new);
            if (result.ok) {
                break;  // none of the save's calls was left to fail
            }
            EXPECT_TRUE(result.error.startsWith(reasonOf(EIO))) << result.error.toStdString();
            if (contentsOf(m_path) == m_new) {
                EXPECT_EQ(entriesOf(m_dir.path()), QStringList{QStringLiteral("bookrack.rack")});
                ASSERT_TRUE(writeFileAtomically(m_path, m_old));
            } else {
                expectUntouched();
            }
        }
        EXPECT_EQ(contentsOf(m_path), m_new);
        ASSERT_TRUE(writeFileAtomically(m_path, m_old));
    }
}

TEST_F(AtomicFileTest, ShortWritesAndInterruptedOnesAreCarriedOn) {
    const InjectedFaults faults(QStringLiteral("write:1:short,write:2:EINTR,write:3:short"),
                                {m_dir.path()});
    const WriteResult result = writeFileAtomically(m_path, m_new);
    EXPECT_EQ(faults.fired(), 3);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(contentsOf(m_path), m_new);
}

// After the rename only the folder's flush can fail: the new contents are in
// place, but not known to be on the disk, and the save says so.
TEST_F(AtomicFileTest, AFolderThatCannotBeFlushedIsNotCalledSaved) {
    const InjectedFaults faults(QStringLiteral("fsync:2:EIO"), {m_dir.path()});
    const WriteResult result = writeFileAtomically(m_path, m_new);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(reasonOf(EIO))) << result.error.toStdString();
    EXPECT_EQ(contentsOf(m_path), m_new);
}

// Only things inside the test's folder: a save that went wrong here as root
// would replace a real device.
TEST_F(AtomicFileTest, AnythingButARegularFileIsRefusedAndLeftAlone) {
    const QString folder = m_dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList refused{folder, fifo};
    // A device like /dev/full, where making one is allowed (root), and a link to it.
    const QString device = m_dir.filePath(QStringLiteral("full"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        const QString link = m_dir.filePath(QStringLiteral("device-link"));
        ASSERT_TRUE(QFile::link(device, link));
        refused << device << link;
    }
    const QStringList before = entriesOf(m_dir.path());
    for (const QString& path : std::as_const(refused)) {
        SCOPED_TRACE(path.toStdString());
        const WriteResult result = writeFileAtomically(path, m_new);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, QStringLiteral("不是普通文件，不能写入"));
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode));
    }
    EXPECT_EQ(entriesOf(m_dir.path()), before);
    EXPECT_TRUE(entriesOf(folder).isEmpty());
}

TEST_F(AtomicFileTest, ALinkIsFollowedAndStaysALink) {
    const QString link = m_dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(m_path, link));
    ASSERT_TRUE(writeFileAtomically(link, m_new));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentsOf(m_path), m_new);
}

TEST_F(AtomicFileTest, AMissingFolderIsAnError) {
    const WriteResult result =
        writeFileAtomically(m_dir.filePath(QStringLiteral("no/such/file")), m_new);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, reasonOf(ENOENT));
}

// The writers on top of it report what it reports and keep their files.
TEST_F(AtomicFileTest, SettingsAndAutostartEntriesKeepTheirFilesWhenAWriteFails) {
    const QString settingsPath = m_dir.filePath(QStringLiteral("setting.ini"));
    IniFile settings(settingsPath);
    settings.setValue(QStringLiteral("alarmdesk"), QStringLiteral("zdbs"), 1);
    ASSERT_TRUE(settings.save());
    const QByteArray savedSettings = contentsOf(settingsPath);
    const AutostartEntry entry(QStringLiteral("probe"));
    ASSERT_TRUE(entry.create(QStringLiteral("/usr/bin/true"), {}, {{}, QStringLiteral("old"), {}}));
    const QByteArray savedEntry = contentsOf(entry.filePath());

    const InjectedFaults faults(QStringLiteral("write:*"),
                                {m_dir.path(), QFileInfo(entry.filePath()).path()});
    settings.setValue(QStringLiteral("alarmdesk"), QStringLiteral("zdbs"), 2);
    const WriteResult settingsResult = settings.save();
    EXPECT_FALSE(settingsResult.ok);
    EXPECT_EQ(settingsResult.error, reasonOf(ENOSPC));
    EXPECT_EQ(settingsResult.path, settingsPath);
    const WriteResult entryResult =
        entry.create(QStringLiteral("/usr/bin/false"), {}, {{}, QStringLiteral("new"), {}});
    EXPECT_FALSE(entryResult.ok);
    EXPECT_EQ(entryResult.path, entry.filePath());
    EXPECT_EQ(contentsOf(settingsPath), savedSettings);
    EXPECT_EQ(contentsOf(entry.filePath()), savedEntry);
}

// A real full disk, not a simulated one: a small tmpfs (mounting needs root).
TEST(AtomicFileOnAFullDisk, KeepsTheOldFileAndSaysTheDiskIsFull) {
    const SmallFileSystem disk(64 * 1024);
    if (!disk.isMounted()) {
        GTEST_SKIP() << "no small file system to fill (run as root): "
                     << disk.whyNot().toStdString();
    }
    const QString path = disk.path() + QStringLiteral("/profile.ini");
    const QByteArray old(433, 'o');
    ASSERT_TRUE(writeFileAtomically(path, old));
    ASSERT_TRUE(disk.fill());

    const WriteResult result = writeFileAtomically(path, QByteArray(8192, 'n'));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, reasonOf(ENOSPC));
    EXPECT_EQ(contentsOf(path), old);
    EXPECT_EQ(entriesOf(disk.path()),
              (QStringList{QStringLiteral("filler"), QStringLiteral("profile.ini")}));

    // Room again: the same save goes through.
    ASSERT_TRUE(QFile::remove(disk.path() + QStringLiteral("/filler")));
    EXPECT_TRUE(writeFileAtomically(path, QByteArray(8192, 'n')));
}

}  // namespace
