#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "shared/platform/Gb18030.h"
#include "text/TestBooks.h"
#include "velreader/text/BookLoader.h"
#include "velreader/text/BookSearch.h"

using velmora::platform::toGb18030;

namespace {

const qsizetype kPage = sysconf(_SC_PAGESIZE);

class BookLoaderTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("book%1.txt").arg(++m_nFiles));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // GB18030 text of exactly `size` bytes.
    static QByteArray gbText(qsizetype size) {
        QByteArray text = toGb18030(QString::fromUtf8(velmora::test::bookBytes(40, 40)));
        while (text.size() < size) {
            text += text;
        }
        text.truncate(size);
        return text;
    }

    QTemporaryDir m_dir;
    int m_nFiles = 0;
};

TEST_F(BookLoaderTest, AFileLoadsAsItsBytesConvertAndKeepsAZeroAfterTheText) {
    const QByteArray utf8 = velmora::test::bookBytes(3, 200);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool mapped;
    };
    for (const Case& c : {
             Case{"GB18030, one byte over a page", gbText(kPage + 1), true},
             {"GB18030, exactly one page", gbText(kPage), true},
             {"GB18030, exactly two pages", gbText(2 * kPage), true},
             {"ASCII", QByteArray(3 * kPage, 'a'), true},
             {"UTF-8", utf8, false},
             {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, false},
             {"empty", QByteArray(), false},
         }) {
        const BookLoadResult loaded = BookLoader::load(write(c.bytes));
        ASSERT_TRUE(loaded.ok) << c.what;
        const BookText expected = BookText::fromFileBytes(c.bytes);
        EXPECT_EQ(loaded.text.bytes(), expected.bytes()) << c.what;
        EXPECT_EQ(loaded.text.encoding(), expected.encoding()) << c.what;
        EXPECT_EQ(loaded.text.isMapped(), c.mapped) << c.what;
        EXPECT_EQ(loaded.text.bytes().constData()[loaded.text.bytes().size()], '\0') << c.what;
    }
}

// The file mapping that holds `address`, as /proc/self/maps names it;
// empty when it is anonymous memory.
QString mappingOf(const void* address) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const auto at = reinterpret_cast<quintptr>(address);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        if (range.size() == 2 && range[0].toULongLong(nullptr, 16) <= at &&
            at < range[1].toULongLong(nullptr, 16)) {
            return QString::fromLocal8Bit(fields.mid(5).join(' '));
        }
    }
    return {};
}

// A large UTF-8 book's converted text is kept in a scratch file in the
// cache folder, not in the process's memory, and reads the same after its
// pages were given back; where no scratch file can be made it stays in
// memory.
TEST_F(BookLoaderTest, ALargeUtf8BooksTextLivesInAScratchFileWhereOneCanBeMade) {
    QByteArray utf8;
    for (int k = 0; utf8.size() < 17 * 1024 * 1024; ++k) {
        utf8 += QStringLiteral("第%1行，一段用来测试的文字。\r\n").arg(k).toUtf8();
    }
    const QString path = write(utf8);
    const QByteArray expected = BookText::fromFileBytes(utf8).bytes();
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");

    const BookLoadResult loaded = BookLoader::load(path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_FALSE(loaded.text.isMapped());
    EXPECT_TRUE(mappingOf(loaded.text.bytes().constData()).startsWith(cache + u'/'))
        << mappingOf(loaded.text.bytes().constData()).toStdString();
    loaded.text.releaseResidentPages();
    EXPECT_EQ(loaded.text.bytes(), expected);
    EXPECT_EQ(loaded.text.bytes().constData()[expected.size()], '\0');

    // A cache folder that cannot be made: the text in memory, the same.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker.fileName()));
    const BookLoadResult inMemory = BookLoader::load(path);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    ASSERT_TRUE(inMemory.ok);
    EXPECT_EQ(mappingOf(inMemory.text.bytes().constData()).indexOf(blocker.fileName()), -1);
    EXPECT_FALSE(mappingOf(inMemory.text.bytes().constData()).startsWith(cache + u'/'));
    EXPECT_EQ(inMemory.text.bytes(), expected);
}

// Another program may cut the file short while the book is open, as
// `cp newer.txt book.txt` does: the pages past the new end read as zeros and
// a search through them finishes instead of the program dying of SIGBUS.
TEST_F(BookLoaderTest, AMappedBookCutShortByAnotherProgramReadsZerosPastTheNewEnd) {
    const QByteArray original = gbText(3 * kPage);
    const QString path = write(original);
    BookText text;
    {
        BookLoadResult loaded = BookLoader::load(path);
        ASSERT_TRUE(loaded.ok);
        ASSERT_TRUE(loaded.text.isMapped());
        text = loaded.text;  // the copy keeps the mapping when the result goes
    }
    QFile file(path);
    ASSERT_TRUE(file.resize(100));

    const QByteArray& bytes = text.bytes();
    ASSERT_EQ(bytes.size(), original.size());
    EXPECT_EQ(bytes.first(100), original.first(100));
    EXPECT_EQ(bytes.sliced(kPage), QByteArray(2 * kPage, '\0'));

    BookSearch search(text, toGb18030(QStringLiteral("找不到的字")), 0,
                      static_cast<qint32>(text.length()), 0);
    while (search.step(1000) == BookSearch::State::Running) {
    }
    EXPECT_EQ(search.state(), BookSearch::State::NotFound);
}

// The guard answers only for books' pages: a cut file mapped by anything
// else still ends the process the usual way (SIGBUS, or the report of a
// sanitizer that handles it).
TEST_F(BookLoaderTest, OtherMappingsCutShortStillEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = write(gbText(2 * kPage));
    const BookLoadResult loaded = BookLoader::load(write(gbText(kPage)));  // the guard is on
    ASSERT_TRUE(loaded.text.isMapped());
    EXPECT_EXIT(
        {
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite)) {
                std::exit(4);
            }
            const auto* other = static_cast<const volatile char*>(
                mmap(nullptr, 2 * kPage, PROT_READ, MAP_PRIVATE, file.handle(), 0));
            file.resize(10);
            std::exit(other[kPage] == 0 ? 2 : 3);
        },
        [](int status) {
            // 2 and 3: the read came back; 4: the set-up failed.
            const int code = WEXITSTATUS(status);
            return WIFSIGNALED(status) ? WTERMSIG(status) == SIGBUS
                                       : code != 0 && code != 2 && code != 3 && code != 4;
        },
        "");
}

}  // namespace
