#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "text/TestBooks.h"
#include "velreader/text/BookPreload.h"

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A book started ahead is the one opened, by any spelling of its path; a
// book opened first from elsewhere leaves it waiting; a file changed since it
// was started is read again, and so is a book to be read in a chosen encoding.
TEST(BookPreload, TheStartedBookIsTakenOnlyForItsOwnUnchangedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.txt"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    write(path, velmora::test::bookBytes(4, 20));
    write(other, velmora::test::bookBytes(2, 5));

    BookPreload::start(path);
    EXPECT_FALSE(BookPreload::take(other).has_value());
    const QString respelled = dir.path() + QStringLiteral("/./sub/../book.txt");
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    std::optional<PreparedBook> taken = BookPreload::take(respelled);
    ASSERT_TRUE(taken.has_value());
    const PreparedBook direct = BookPreload::prepare(path);
    EXPECT_EQ(taken->loaded.text.bytes(), direct.loaded.text.bytes());
    EXPECT_EQ(taken->chapters.count(), direct.chapters.count());
    EXPECT_EQ(taken->chapters.count(), 4);
    EXPECT_FALSE(BookPreload::take(path).has_value());  // taken once only

    BookPreload::start(path);
    write(path, velmora::test::bookBytes(5, 20));  // a new size
    EXPECT_FALSE(BookPreload::take(path).has_value());

    // Read in the detected encoding: not the book wanted in a chosen one.
    BookPreload::start(path);
    EXPECT_FALSE(BookPreload::take(path, TextEncoding(TextEncoding::Big5)).has_value());

    BookPreload::start(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_FALSE(BookPreload::take(dir.filePath(QStringLiteral("missing.txt"))).has_value());

    BookPreload::start(path);  // an open that failed before reading
    BookPreload::drop();
    EXPECT_FALSE(BookPreload::take(path).has_value());
}

}  // namespace
