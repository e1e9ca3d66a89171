/*
 * Checks how bookmarks are tied to books and how the store treats files it cannot use. A book is
 * found by a key made from its contents or, with an empty key, by its last path, so marks survive
 * a move and can still be reached after the file is gone. Loading reports one of several states,
 * and that state decides what happens to the file: damaged ones are moved aside and replaced at
 * the next save, newer ones are left alone and block saving. Each test has its own temporary
 * folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <future>

#include "velreader/rack/BookmarkStore.h"

namespace {

class BookmarkStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString write(const QString& relative, const QByteArray& bytes) {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QByteArray read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString storePath() const { return m_dir.filePath(QStringLiteral("bookmarks.json")); }

    // The other fields are fixed, so two marks are equal exactly when byte and text are.
    static Bookmark mark(qint32 byte, const QString& text) {
        return {byte, 2, text, QStringLiteral("2026-12-17 13:00:00")};
    }

    QTemporaryDir m_dir;
};

TEST_F(BookmarkStoreTest, BooksOfTheSameNameKeepTheirOwnMarksAndAMovedBookKeepsItsOwn) {
    const QString first =
        write(QStringLiteral("a/书.txt"), QByteArray("first book\r\n").repeated(9000));
    const QString second = write(QStringLiteral("b/书.txt"), QByteArray("second book\r\n"));
    const QByteArray firstKey = BookmarkStore::keyOfFile(first);
    const QByteArray secondKey = BookmarkStore::keyOfFile(second);
    ASSERT_FALSE(firstKey.isEmpty());
    ASSERT_NE(firstKey, secondKey);
    {
        BookmarkStore store(storePath());
        EXPECT_EQ(store.load(), BookmarkStore::LoadState::Missing);
        // Added with the later byte first; the marks must come back ordered by byte, 12 before
        // 900.
        store.add(firstKey, first, mark(900, QStringLiteral("后面")));
        store.add(firstKey, first, mark(12, QStringLiteral("前面")));
        store.add(secondKey, second, mark(0, QStringLiteral("另一本")));
        ASSERT_TRUE(store.save());
    }
    BookmarkStore store(storePath());
    ASSERT_EQ(store.load(), BookmarkStore::LoadState::Loaded);
    EXPECT_EQ(store.marks(firstKey), (std::vector<Bookmark>{mark(12, QStringLiteral("前面")),
                                                            mark(900, QStringLiteral("后面"))}));
    EXPECT_EQ(store.marks(secondKey), std::vector<Bookmark>{mark(0, QStringLiteral("另一本"))});

    // Moved, and grown by a chapter at its end: the same book.
    const QString moved = m_dir.filePath(QStringLiteral("c/书.txt"));
    QDir().mkpath(QFileInfo(moved).path());
    ASSERT_TRUE(QFile::rename(first, moved));
    QFile grown(moved);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("new chapter\r\n");
    grown.close();
    EXPECT_EQ(BookmarkStore::keyOfFile(moved), firstKey);
    // Nothing is left at the old path, and a file that cannot be read has an empty key.
    EXPECT_TRUE(BookmarkStore::keyOfFile(first).isEmpty());

    // A removed file is still found by its last path.
    EXPECT_TRUE(store.hasMarks({}, second));
    store.removeBook({}, second);
    // Removed by path alone, yet the key no longer finds it either: both lead to the same entry.
    EXPECT_FALSE(store.hasMarks(secondKey, second));
    EXPECT_TRUE(store.hasMarks(firstKey, first));
}

TEST_F(BookmarkStoreTest, MovingABookTakesItsMarksToItsNewKeyAndPath) {
    BookmarkStore store(storePath());
    store.add("old", QStringLiteral("/a/书.txt"), mark(10, QStringLiteral("旧的")));
    store.add("old", QStringLiteral("/a/书.txt"), mark(30, QStringLiteral("旧的二")));
    store.add("new", QStringLiteral("/b/书.txt"), mark(10, QStringLiteral("新的")));
    store.add("new", QStringLiteral("/b/书.txt"), mark(20, QStringLiteral("新的二")));

    // Found by its key; marks at the same byte are replaced.
    ASSERT_TRUE(store.moveBook("old", {}, "new", QStringLiteral("/c/书.txt")));
    // The two books become one entry. At byte 10 the moved book's mark wins, 20 stays from the
    // target and 30 is brought over, so three marks remain.
    EXPECT_EQ(store.bookCount(), 1);
    EXPECT_TRUE(store.marks("old").empty());
    EXPECT_EQ(store.marks("new"), (std::vector<Bookmark>{mark(10, QStringLiteral("旧的")),
                                                         mark(20, QStringLiteral("新的二")),
                                                         mark(30, QStringLiteral("旧的二"))}));
    // Found by its last path when its key is not known.
    ASSERT_TRUE(
        store.moveBook({}, QStringLiteral("/c/书.txt"), "newest", QStringLiteral("/d/书.txt")));
    EXPECT_EQ(store.marks("newest").size(), 3u);
    EXPECT_TRUE(store.hasMarks({}, QStringLiteral("/d/书.txt")));
    // Neither key nor path is known, so there is nothing to move.
    EXPECT_FALSE(store.moveBook("none", QStringLiteral("/x.txt"), "y", QStringLiteral("/y.txt")));
}

TEST_F(BookmarkStoreTest, ADamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // The first case gives its length, 10, because it starts with a NUL that would otherwise end
    // the string. The 5e9 case is valid JSON but above 2147483647, the most a mark's byte can
    // hold. One bad mark is enough to make the whole file count as damaged.
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"not JSON", QByteArray("\x00\xff garbage", 10)},
        {"cut short", R"({"format":"velReader bookmarks","version":1,"books":[{"key":"ab")"},
        {"other format", R"({"format":"something else","version":1,"books":[]})"},
        {"no version", R"({"format":"velReader bookmarks","books":[]})"},
        {"negative byte",
         R"({"format":"velReader bookmarks","version":1,"books":[{"key":"ab","marks":[{"byte":-1,"chapter":1}]}]})"},
        {"byte beyond 32 bits",
         R"({"format":"velReader bookmarks","version":1,"books":[{"key":"ab","marks":[{"byte":5e9,"chapter":1}]}]})"},
        {"marks not a list",
         R"({"format":"velReader bookmarks","version":1,"books":[{"key":"ab","marks":{}}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file set aside by the previous case, so each case starts from an empty folder
        // at the same path.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        write(QStringLiteral("bookmarks.json"), c.contents);
        BookmarkStore store(storePath());
        EXPECT_EQ(store.load(), BookmarkStore::LoadState::Damaged);
        EXPECT_FALSE(QFile::exists(storePath()));
        ASSERT_FALSE(store.movedTo().isEmpty());
        // Set aside byte for byte, so the user's marks could still be recovered by hand.
        EXPECT_EQ(read(store.movedTo()), c.contents);
        EXPECT_EQ(store.bookCount(), 0);
        // The next save starts a good file again.
        store.add("ab", QStringLiteral("/x.txt"), mark(1, QStringLiteral("x")));
        // Damage does not block saving, as the bad file is already out of the way.
        EXPECT_TRUE(store.save());
        EXPECT_EQ(BookmarkStore(storePath()).load(), BookmarkStore::LoadState::Loaded);
    }
}

TEST_F(BookmarkStoreTest, APipeInTheFilesPlaceIsMovedAsideUnread) {
    ASSERT_EQ(mkfifo(QFile::encodeName(storePath()).constData(), 0600), 0);
    // Opening a pipe to read waits for a writer, so the load gets its own thread and ten seconds.
    auto load = std::async(std::launch::async, [&] {
        BookmarkStore store(storePath());
        return store.load();
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Without this the future's destructor would wait for the stuck thread and the run would
        // hang.
        QFile writer(storePath());  // lets the blocked read go
        EXPECT_TRUE(writer.open(QIODevice::WriteOnly));
        FAIL() << "reading a pipe blocked";
    }
    EXPECT_EQ(load.get(), BookmarkStore::LoadState::Damaged);
    EXPECT_FALSE(QFileInfo::exists(storePath()));
}

TEST_F(BookmarkStoreTest, AFileOfANewerVersionIsLeftAsItIs) {
    // The "books" value would be damage in version 1. The version must be judged before the
    // contents, or a newer file would be moved aside.
    const QByteArray newer = R"({"format":"velReader bookmarks","version":2,"books":"elsewhere"})";
    write(QStringLiteral("bookmarks.json"), newer);
    BookmarkStore store(storePath());
    EXPECT_EQ(store.load(), BookmarkStore::LoadState::Newer);
    EXPECT_FALSE(store.isWritable());
    // Saving must refuse: writing version 1 over this file would lose what the newer program
    // stored.
    EXPECT_FALSE(store.save());
    EXPECT_EQ(read(storePath()), newer);
}

}  // namespace
