/*
 * Keeps each book's bookmarks in memory as a list sorted by byte offset, and reads and writes the
 * whole set as one JSON file. load replaces everything held and decides whether save may write.
 * The edits change memory alone, so a caller has to save after them. Adding and removing a single
 * mark go by the book's key, while hasMarks, removeBook and moveBook use the two-argument find,
 * which turns to the last known path when the key is empty.
 */
#include "velreader/rack/BookmarkStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "velreader/rack/BookFile.h"
#include "velreader/rack/VersionedJsonFile.h"

using velmora::platform::WriteResult;

namespace {

const QString kBookmarksFormat = QStringLiteral("velReader bookmarks");
const QString kBooksKey = QStringLiteral("books");
const QString kKeyKey = QStringLiteral("key");
const QString kPathKey = QStringLiteral("path");
const QString kMarksKey = QStringLiteral("marks");
const QString kByteKey = QStringLiteral("byte");
const QString kChapterKey = QStringLiteral("chapter");
const QString kTextKey = QStringLiteral("text");
const QString kTimeKey = QStringLiteral("time");

// A whole number that fits a qint32 and is not negative.
bool readOffset(const QJsonValue& value, qint32& out) {
    if (!value.isDouble()) {
        return false;
    }
    const double number = value.toDouble();
    // The range is tested before the cast, because casting a double outside the qint32 range is
    // undefined. 12.5 is refused since the cast gives 12, and 2147483648 since it is one past the
    // limit; NaN fails the range test.
    if (!(number >= 0 && number <= 0x7FFFFFFF) || number != static_cast<qint32>(number)) {
        return false;
    }
    out = static_cast<qint32>(number);
    return true;
}

}  // namespace

BookmarkStore::BookmarkStore(QString path) : m_path(std::move(path)) {}

QString BookmarkStore::pathBeside(const QString& rackPath) {
    return QFileInfo(rackPath).dir().filePath(QStringLiteral("bookmarks.json"));
}

BookmarkStore::LoadState BookmarkStore::load() {
    m_books.clear();
    const VersionedJsonRead read =
        readVersionedJsonFile(m_path, kBookmarksFormat, kVersion,
                              [this](const QJsonObject& root) { return parseData(root); });
    m_movedTo = read.movedTo;
    // parseData fills m_books as it goes, so a file refused halfway would otherwise leave its
    // first books behind.
    if (read.state != LoadState::Loaded) {
        m_books.clear();
    }
    // A missing or damaged file still allows saving; a newer one blocks it, so that save cannot
    // overwrite data this version does not know.
    m_writable = read.state != LoadState::Newer;
    return read.state;
}

bool BookmarkStore::parseData(const QJsonObject& root) {
    if (!root.value(kBooksKey).isArray()) {
        return false;
    }
    for (const QJsonValue& bookValue : root.value(kBooksKey).toArray()) {
        const QJsonObject book = bookValue.toObject();
        // One malformed book or mark refuses the whole file. toObject gives an empty object for
        // any other type, so the type can be tested after the conversion.
        if (!bookValue.isObject() || !book.value(kKeyKey).isString() ||
            !book.value(kMarksKey).isArray()) {
            return false;
        }
        Book parsed{book.value(kKeyKey).toString().toLatin1(), book.value(kPathKey).toString(), {}};
        for (const QJsonValue& markValue : book.value(kMarksKey).toArray()) {
            const QJsonObject mark = markValue.toObject();
            Bookmark read;
            if (!markValue.isObject() || !readOffset(mark.value(kByteKey), read.byte) ||
                !readOffset(mark.value(kChapterKey), read.chapter)) {
                return false;
            }
            // Text and time are optional, as is the book's path: a missing one reads as an empty
            // string.
            read.text = mark.value(kTextKey).toString();
            read.time = mark.value(kTimeKey).toString();
            parsed.marks.push_back(std::move(read));
        }
        // add searches this list with lower_bound, which needs it in byte order, and the file's
        // order is not relied on.
        std::ranges::sort(parsed.marks, {}, &Bookmark::byte);
        m_books.push_back(std::move(parsed));
    }
    return true;
}

WriteResult BookmarkStore::save() const {
    if (!m_writable) {
        return {false, QStringLiteral("书签文件由较新的版本写入"), m_path};
    }
    QJsonArray books;
    for (const Book& book : m_books) {
        // remove can leave a book without marks in m_books; it is dropped here, so it is gone
        // after the next load.
        if (book.marks.empty()) {
            continue;
        }
        QJsonArray marks;
        for (const Bookmark& mark : book.marks) {
            marks.append(QJsonObject{{kByteKey, mark.byte},
                                     {kChapterKey, mark.chapter},
                                     {kTextKey, mark.text},
                                     {kTimeKey, mark.time}});
        }
        books.append(QJsonObject{
            {kKeyKey, QString::fromLatin1(book.key)}, {kPathKey, book.path}, {kMarksKey, marks}});
    }
    return writeVersionedJsonFile(m_path, kBookmarksFormat, kVersion, {{kBooksKey, books}});
}

QByteArray BookmarkStore::keyOfFile(const QString& path) {
    return bookKeyOfFile(path);
}

// The pointer leads into m_books and is void after any insertion or erasure there. An empty key
// matches nothing, even an entry loaded with an empty key.
BookmarkStore::Book* BookmarkStore::find(const QByteArray& key) {
    if (key.isEmpty()) {
        return nullptr;
    }
    const auto it = std::ranges::find(m_books, key, &Book::key);
    return it == m_books.end() ? nullptr : &*it;
}

const BookmarkStore::Book* BookmarkStore::find(const QByteArray& key,
                                               const QString& bookPath) const {
    // A key that matches no book ends the search without trying the path, so another file put at
    // the same path does not take over the old book's marks.
    if (!key.isEmpty()) {
        const auto it = std::ranges::find(m_books, key, &Book::key);
        return it == m_books.end() ? nullptr : &*it;
    }
    // The file is gone: only its last known path is left to go by.
    const auto it = std::ranges::find(m_books, bookPath, &Book::path);
    return it == m_books.end() ? nullptr : &*it;
}

std::vector<Bookmark> BookmarkStore::marks(const QByteArray& key) const {
    const Book* book = find(key, QString());
    // With an empty key, find would look for a book whose path is empty; the key test discards
    // such a match.
    return book && !key.isEmpty() ? book->marks : std::vector<Bookmark>();
}

qsizetype BookmarkStore::add(const QByteArray& key, const QString& bookPath, const Bookmark& mark) {
    if (key.isEmpty()) {
        return -1;
    }
    Book* book = find(key);
    if (!book) {
        m_books.push_back({key, bookPath, {}});
        book = &m_books.back();
    }
    // The path is refreshed on each add, so a later search without a key goes by the place the
    // book was last marked at.
    book->path = bookPath;
    auto& marks = book->marks;
    // The first mark not before the new one is either the one to replace or the place to insert
    // at. With marks at 100 and 300, a mark at 300 replaces the second and returns 1, while one at
    // 200 goes between them.
    const auto at = std::ranges::lower_bound(marks, mark.byte, {}, &Bookmark::byte);
    if (at != marks.end() && at->byte == mark.byte) {
        *at = mark;
        return at - marks.begin();
    }
    return marks.insert(at, mark) - marks.begin();
}

// The index counts in the order marks() returns; after a removal, the marks behind it move down by
// one.
bool BookmarkStore::remove(const QByteArray& key, qsizetype index) {
    Book* book = find(key);
    if (!book || index < 0 || index >= static_cast<qsizetype>(book->marks.size())) {
        return false;
    }
    book->marks.erase(book->marks.begin() + index);
    return true;
}

bool BookmarkStore::hasMarks(const QByteArray& key, const QString& bookPath) const {
    const Book* book = find(key, bookPath);
    return book && !book->marks.empty();
}

void BookmarkStore::removeBook(const QByteArray& key, const QString& bookPath) {
    if (const Book* book = find(key, bookPath)) {
        // find returns a pointer to const, so its distance from the start of the vector is used to
        // get an iterator for erase.
        m_books.erase(m_books.begin() + (book - m_books.data()));
    }
}

bool BookmarkStore::moveBook(const QByteArray& key, const QString& bookPath,
                             const QByteArray& newKey, const QString& newPath) {
    const Book* found = find(key, bookPath);
    // Everything that can refuse the move is tested before the first change, so on false the marks
    // stay where they were.
    if (!found || found->marks.empty() || newKey.isEmpty()) {
        return false;
    }
    // The copy is needed because erase makes `found` invalid. The old entry goes before the marks
    // are added, so a move under an unchanged key builds a fresh entry with the new path instead
    // of deleting what was just added. Where both books have a mark at the same byte, the moved
    // one wins.
    Book moved = *found;
    m_books.erase(m_books.begin() + (found - m_books.data()));
    for (const Bookmark& mark : moved.marks) {
        add(newKey, newPath, mark);
    }
    return true;
}
