/*
 * Feeds damaged Access files to MdbDatabase::read() and checks that it returns with a fitting
 * error instead of crashing or hanging. The files are made from good fixtures by cutting them or
 * overwriting pages, and are written to a temporary folder. The last three tests exercise
 * runIsolated() by itself: large output, a crash and work that never ends must each come back to
 * the caller as an IsolatedResult.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "MdbFixtures.h"
#include "alarmdesk/store/mdb/IsolatedRun.h"
#include "alarmdesk/store/mdb/MdbDatabase.h"

using namespace alarmdesk::legacy;
using namespace std::chrono_literals;

namespace {

constexpr int kPage = 4096;

QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray randomBytes(qsizetype size, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so a failing case can be repeated
    // exactly.
    std::mt19937 engine(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        c = static_cast<char>(engine());
    }
    return bytes;
}

class DamagedFile : public ::testing::Test {
protected:
    // Each call gets a file of its own, so one table of cases can hold several. The QFile closes
    // on return, which flushes the bytes before the reader opens the path.
    QString write(const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("damaged%1.mdb").arg(m_count++));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

}  // namespace

TEST_F(DamagedFile, FailsWithTheReason) {
    MDB_FIXTURE_OR_SKIP(path, "test2V2003.mdb");
    const QByteArray good = readAll(path);
    QByteArray jet3 = good;
    jet3[0x14] = 0x00;
    // The checks run from opening to contents: a file that opens must look like Access, have a
    // supported version, and then be complete. The last case keeps half of the pages, rounded down
    // to a whole page, so its length looks plausible and the loss shows up as Corrupt, not
    // Truncated.
    const struct {
        const char* name;
        QString path;
        MdbReadError error;
    } cases[] = {
        {"missing", m_dir.filePath(QStringLiteral("none.mdb")), MdbReadError::CannotOpen},
        {"folder", m_dir.path(), MdbReadError::CannotOpen},
        {"empty", write({}), MdbReadError::NotAccessFile},
        {"random bytes", write(randomBytes(64 * kPage, 7)), MdbReadError::NotAccessFile},
        {"text", write("ID,clock_name\r\n1,wake up\r\n"), MdbReadError::NotAccessFile},
        {"Jet 3 format", write(jet3), MdbReadError::UnsupportedVersion},
        {"cut inside a page", write(good.left(good.size() - 100)), MdbReadError::Truncated},
        {"header page only", write(good.left(kPage)), MdbReadError::Truncated},
        {"cut at a page boundary", write(good.left(good.size() / kPage / 2 * kPage)),
         MdbReadError::Corrupt},
    };
    for (const auto& c : cases) {
        const MdbDatabase db = MdbDatabase::read(c.path);
        EXPECT_EQ(db.error(), c.error) << c.name;
        EXPECT_FALSE(db.ok()) << c.name;
        EXPECT_TRUE(db.tables().isEmpty()) << c.name;
    }
}

// Pages overwritten with random bytes or cut off: libmdb may read garbage, loop or
// crash on them; the reader must come back every time, with an error or with
// what it could read.
TEST_F(DamagedFile, NeverTakesTheProgramDown) {
    MDB_FIXTURE_OR_SKIP(path, "test2V2000.mdb");
    const QByteArray good = readAll(path);
    const int pages = static_cast<int>(good.size() / kPage);
    std::mt19937 engine(2024);
    for (int round = 0; round < 24; ++round) {
        QByteArray bytes = good;
        if (round % 3 == 2) {
            // Keeps between 1 and pages - 1 whole pages, so the file is neither empty nor
            // complete.
            bytes.truncate(kPage * (1 + engine() % (pages - 1)));
        } else {
            // Page 0, the header, is spared; otherwise the file could be turned away at once and
            // the deeper reading would go untested.
            const int page = 1 + static_cast<int>(engine() % (pages - 1));
            bytes.replace(page * kPage, kPage, randomBytes(kPage, engine()));
        }
        const MdbDatabase db = MdbDatabase::read(write(bytes), {}, 5s);
        if (!db.ok()) {
            EXPECT_TRUE(db.error() == MdbReadError::Corrupt || db.error() == MdbReadError::TimedOut)
                << "round " << round;
        }
    }
}

TEST(IsolatedRun, HandsBackLargeOutput) {
    // 3 << 20 is 3,145,728 bytes. Random content makes a lost, repeated or swapped block show up
    // in the comparison.
    const QByteArray big = randomBytes(3 << 20, 1);
    const IsolatedResult result = runIsolated([&] { return big; }, 10s);
    EXPECT_EQ(result.status, IsolatedResult::Status::Finished);
    EXPECT_EQ(result.output, big);
}

TEST(IsolatedRun, ReportsACrashAsAFailure) {
    const IsolatedResult result = runIsolated(
        [] {
            // The signal would end the test program itself if the work ran in its process.
            std::raise(SIGSEGV);
            return QByteArray("unreachable");
        },
        10s);
    EXPECT_EQ(result.status, IsolatedResult::Status::Failed);
    EXPECT_TRUE(result.output.isEmpty());
}

TEST(IsolatedRun, StopsWorkThatOverrunsItsTime) {
    const auto started = std::chrono::steady_clock::now();
    const IsolatedResult result = runIsolated(
        [] {
            for (;;) {
                std::this_thread::sleep_for(1s);
            }
            // Never reached, but it gives the lambda its QByteArray return type.
            return QByteArray();
        },
        300ms);
    EXPECT_EQ(result.status, IsolatedResult::Status::TimedOut);
    // The status alone would not show a caller that reports the timeout but returns much too late.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}
