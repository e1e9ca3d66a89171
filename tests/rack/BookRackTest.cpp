/*
 * Checks the rack's file format and its in-memory list by writing files by hand, loading them with
 * BookRack, saving, and comparing bytes or fields. A rack file is a plain run of 560-byte records;
 * what identifies a book's contents is kept in a JSON file beside it. The first fixture supplies a
 * temporary folder and the rack's path, and the second adds helpers for book files and the side
 * file. Several tests open a second BookRack on the same path, so that what they see came from
 * disk and not from memory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

#include <bit>
#include <cstring>
#include <future>

#include "shared/platform/ProgramFolders.h"
#include "support/TestEnvironment.h"
#include "velreader/rack/BookFile.h"
#include "velreader/rack/BookRack.h"

namespace {

// An unreadable file and an empty one both give an empty array, so tests that care about the
// difference check for existence separately.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here leaves only this helper; the calling test is marked failed but runs on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// One record assembled byte by byte, as a writer on another machine lays it out.
struct RawRecord {
    QByteArray name;  // raw GBK bytes
    QByteArray path;
    qint32 chapterCount;
    qint32 curChapter;
    qint32 firstLine;
    qint32 joined;
    float pageFraction;
    float progress;

    // Name at 0 and path at 260, 260 bytes each, then four 32-bit integers from 520 and two floats
    // from 536. Bytes 544 to 559 stay zero. The copies are not bounded: a name over 260 bytes
    // would be cut into by the path, and a longer path by the numbers.
    QByteArray bytes() const {
        QByteArray out(560, '\0');
        std::memcpy(out.data(), name.constData(), static_cast<size_t>(name.size()));
        std::memcpy(out.data() + 260, path.constData(), static_cast<size_t>(path.size()));
        char* p = out.data();
        qToLittleEndian(chapterCount, p + 520);
        qToLittleEndian(curChapter, p + 524);
        qToLittleEndian(firstLine, p + 528);
        qToLittleEndian(joined, p + 532);
        // The float's bit pattern is stored as an integer, which fixes its byte order whatever the
        // host's.
        qToLittleEndian(std::bit_cast<quint32>(pageFraction), p + 536);
        qToLittleEndian(std::bit_cast<quint32>(progress), p + 540);
        return out;
    }
};

class BookRackFile : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Built from m_dir, so it must be declared after it.
    QString m_path = m_dir.filePath(QStringLiteral("bookrack.rack"));
};

}  // namespace

TEST_F(BookRackFile, ForeignFileLoadsFieldForFieldAndSavesBackByteForByte) {
    // 斗破苍穹 and D:\小说\斗破苍穹.txt in GBK; bytes after the name's NUL carry
    // no meaning but survive the round trip.
    const QByteArray gbkName("\xB6\xB7\xC6\xC6\xB2\xD4\xF1\xB7\0junk", 13);
    const QByteArray gbkPath("D:\\\xD0\xA1\xCB\xB5\\\xB6\xB7\xC6\xC6\xB2\xD4\xF1\xB7.txt");
    const RawRecord first{gbkName, gbkPath, 1620, 37, 412, 1, 0.4375f, 0.0231f};
    const RawRecord second{"abc", "/books/abc.txt", 5, 0, -3, 0, 1.5f, 0.0f};
    const QByteArray file = first.bytes() + second.bytes();
    writeAll(m_path, file);

    BookRack rack(m_path);
    ASSERT_TRUE(rack.LoadRack());
    ASSERT_EQ(rack.size(), 2);
    const FileData& a = *rack.at(0);
    // The name ends at its NUL: eight GBK bytes give four characters, and "junk" is not part of
    // it.
    EXPECT_EQ(a.name(), QStringLiteral("斗破苍穹"));
    EXPECT_EQ(a.path(), QStringLiteral("D:\\小说\\斗破苍穹.txt"));
    EXPECT_EQ(a.nChapterCount, 1620);
    EXPECT_EQ(a.nCurChapter, 37);
    EXPECT_EQ(a.nFirstLine, 412);
    EXPECT_EQ(a.bJoined, 1);
    // Exact comparison holds because the bits are copied and not computed.
    EXPECT_EQ(a.fPageFraction, 0.4375f);
    EXPECT_EQ(a.fProgress, 0.0231f);
    // Out-of-range numbers are taken as stored.
    const FileData& b = *rack.at(1);
    EXPECT_EQ(b.name(), QStringLiteral("abc"));
    EXPECT_EQ(b.nChapterCount, 5);
    EXPECT_EQ(b.nCurChapter, 0);
    EXPECT_EQ(b.nFirstLine, -3);
    EXPECT_EQ(b.fPageFraction, 1.5f);

    ASSERT_TRUE(rack.SaveRack());
    // This also covers the bytes after the name's NUL and the unused end of each record, so a save
    // must not rebuild them from the decoded fields.
    EXPECT_EQ(readAll(m_path), file);
}

TEST_F(BookRackFile, TrailingPartialRecordIsIgnoredAndDroppedAtTheNextSave) {
    FileData one = FileData::forImport(QStringLiteral("/b/一.txt"));
    FileData two = FileData::forImport(QStringLiteral("/b/二.txt"));
    // 1121 bytes: two whole records and one byte of a third, at index 1120.
    QByteArray file(2 * 560 + 1, '\0');
    one.toBytes(file.data());
    two.toBytes(file.data() + 560);
    file[1120] = 'x';
    writeAll(m_path, file);

    BookRack rack(m_path);
    ASSERT_TRUE(rack.LoadRack());
    ASSERT_EQ(rack.size(), 2);
    EXPECT_EQ(rack.at(1)->name(), QStringLiteral("二"));
    ASSERT_TRUE(rack.SaveRack());
    EXPECT_EQ(readAll(m_path), file.left(1120));
}

TEST_F(BookRackFile, MissingOrEmptyFileGivesAnEmptyRack) {
    BookRack rack(m_path);
    // Added so that the size check below shows a failed load empties the list too.
    rack.add(FileData::forImport(QStringLiteral("/b/stale.txt")));
    EXPECT_FALSE(rack.LoadRack());
    EXPECT_EQ(rack.size(), 0);

    writeAll(m_path, {});
    // An empty file is a valid rack of no records, so loading succeeds, unlike with a missing
    // file.
    EXPECT_TRUE(rack.LoadRack());
    EXPECT_EQ(rack.size(), 0);
}

TEST_F(BookRackFile, APipeInTheRacksPlaceIsNotReadAndDoesNotBlock) {
    ASSERT_EQ(mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    // Opening a pipe to read waits until someone opens it to write. The load runs on another
    // thread so that a hang becomes a failure after ten seconds.
    auto load = std::async(std::launch::async, [&] {
        BookRack rack(m_path);
        return rack.LoadRack();
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Needed before FAIL returns: the future's destructor waits for the thread, which would
        // otherwise hang the whole run. The writer closes first, which gives the reader its end of
        // file.
        QFile writer(m_path);  // lets the blocked read go
        EXPECT_TRUE(writer.open(QIODevice::WriteOnly));
        FAIL() << "reading a pipe blocked";
    }
    EXPECT_FALSE(load.get());
}

TEST_F(BookRackFile, SaveWritesArrayOrderAndLoadReplacesTheList) {
    BookRack rack(m_path);
    rack.add(FileData::forImport(QStringLiteral("/b/1.txt")));
    rack.add(FileData::forImport(QStringLiteral("/b/2.txt")));
    rack.add(FileData::forImport(QStringLiteral("/b/3.txt")));
    EXPECT_TRUE(rack.remove(rack.idAt(0)));
    ASSERT_TRUE(rack.SaveRack());
    // Three added and one removed leaves two records, 1120 bytes, with no gap for the removed one.
    EXPECT_EQ(QFileInfo(m_path).size(), 2 * 560);

    // Not saved, so the load below must drop it instead of merging it with the file's records.
    rack.add(FileData::forImport(QStringLiteral("/b/4.txt")));
    ASSERT_TRUE(rack.LoadRack());
    ASSERT_EQ(rack.size(), 2);
    EXPECT_EQ(rack.at(0)->name(), QStringLiteral("2"));
    EXPECT_EQ(rack.at(1)->name(), QStringLiteral("3"));
}

TEST_F(BookRackFile, IdsTellRecordsOfOnePathApartAndAreNeverReused) {
    BookRack rack(m_path);
    const BookRack::RecordId first = rack.add(FileData::forImport(QStringLiteral("/b/same.txt")));
    const BookRack::RecordId second = rack.add(FileData::forImport(QStringLiteral("/b/same.txt")));
    // The pointer is taken before the other record is removed and compared afterwards: removing
    // one record must not move the rest.
    FileData* kept = rack.find(first);
    ASSERT_NE(first, second);
    EXPECT_TRUE(rack.remove(second));
    // An ID that is already gone is reported with false and changes nothing.
    EXPECT_FALSE(rack.remove(second));
    EXPECT_EQ(rack.find(second), nullptr);
    ASSERT_EQ(rack.size(), 1);
    EXPECT_EQ(rack.at(0), kept);

    // Records read again are new records with new IDs.
    ASSERT_TRUE(rack.SaveRack());
    ASSERT_TRUE(rack.LoadRack());
    ASSERT_EQ(rack.size(), 1);
    // The path is the same but the old ID finds nothing, so IDs held across LoadRack must be
    // fetched again.
    EXPECT_EQ(rack.find(first), nullptr);
    EXPECT_NE(rack.find(rack.idAt(0)), nullptr);
}

TEST_F(BookRackFile, ReadOnlyFileStillLoads) {
    BookRack rack(m_path);
    rack.add(FileData::forImport(QStringLiteral("/b/kept.txt")));
    ASSERT_TRUE(rack.SaveRack());
    // Leaves the owner read access only; loading must not ask for more.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::ReadOwner));
    ASSERT_TRUE(rack.LoadRack());
    EXPECT_EQ(rack.size(), 1);
}

TEST_F(BookRackFile, FailedSaveIsReportedAndLeavesNoTemporaryFile) {
    // A folder in place of the file: nothing can be renamed over it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("bookrack.rack")));
    BookRack rack(m_path);
    rack.add(FileData::forImport(QStringLiteral("/b/x.txt")));
    const auto result = rack.SaveRack();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(QFileInfo(m_path).isDir());
    // The folder itself is not counted as a file, so zero means the save left nothing behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 0);
}

class BookIdentities : public BookRackFile {
protected:
    QString bookFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        writeAll(path, bytes);
        return path;
    }
    QString sidePath() const { return m_dir.filePath(QStringLiteral("book-identities.json")); }
};

TEST_F(BookIdentities, KeptBesideTheRackWhoseRecordsKeepTheirLayout) {
    // Seven bytes 20000 times, 140000 bytes, so the size and the key cover different amounts of
    // the file.
    const QString first =
        bookFile(QStringLiteral("一.txt"), QByteArray("first\r\n").repeated(20000));
    const QString second = bookFile(QStringLiteral("二.txt"), "second\r\n");
    {
        BookRack rack(m_path);
        rack.add(FileData::forImport(first), BookIdentity::ofFile(first));
        rack.add(FileData::forImport(second), BookIdentity::ofFile(second));
        // Added without an identity and with no file behind it, so it must come back as unknown.
        rack.add(FileData::forImport(m_dir.filePath(QStringLiteral("gone.txt"))));
        ASSERT_TRUE(rack.SaveRack());
    }
    // Still 560 bytes a record: identities add nothing to the rack file.
    EXPECT_EQ(QFileInfo(m_path).size(), 3 * 560);
    const QByteArray side = readAll(sidePath());
    EXPECT_TRUE(side.contains("\"velReader book identities\"")) << side.toStdString();

    BookRack rack(m_path);
    ASSERT_TRUE(rack.LoadRack());
    ASSERT_EQ(rack.size(), 3);
    const BookIdentity firstSeen = rack.identity(rack.idAt(0));
    EXPECT_EQ(firstSeen.size, 7 * 20000);
    EXPECT_EQ(firstSeen.key, bookKeyOfFile(first));
    EXPECT_EQ(rack.identity(rack.idAt(1)), BookIdentity::ofFile(second));
    EXPECT_FALSE(rack.identity(rack.idAt(2)).isKnown());

    // Nothing changed: the side file is not written again.
    ASSERT_TRUE(QFile::remove(sidePath()));
    ASSERT_TRUE(rack.SaveRack());
    EXPECT_FALSE(QFileInfo::exists(sidePath()));
    // A removed book leaves it.
    ASSERT_TRUE(rack.remove(rack.idAt(0)));
    ASSERT_TRUE(rack.SaveRack());
    EXPECT_FALSE(readAll(sidePath()).contains(first.toUtf8()));
    EXPECT_TRUE(readAll(sidePath()).contains(second.toUtf8()));
}

TEST_F(BookIdentities, AMovedBookIsFoundByItsSizeAndFirstBytesNotACopyOrAnotherBook) {
    // Ten bytes 10000 times, 100000 bytes. The "more" added later lies past the first 64 KB, so
    // only the size, 100006, tells the longer book apart.
    const QByteArray text = QByteArray("the book\r\n").repeated(10000);
    const QString book = bookFile(QStringLiteral("书.txt"), text);
    const QString copy = bookFile(QStringLiteral("副本.txt"), text);
    BookRack rack(m_path);
    const BookRack::RecordId id = rack.add(FileData::forImport(book), BookIdentity::ofFile(book));
    const BookIdentity identity = BookIdentity::ofFile(copy);
    ASSERT_TRUE(identity.isKnown());
    // Zero stands for "no such record". A copy of a book that is still in its place must not take
    // over its record.
    EXPECT_EQ(rack.findMoved(identity), 0u);  // its own file is still there
    // An unknown identity must match nothing, or it could claim a row whose identity is unknown as
    // well.
    EXPECT_EQ(rack.findMoved({}), 0u);

    ASSERT_TRUE(QFile::remove(book));
    EXPECT_EQ(rack.findMoved(identity), id);
    // The same first 64 KB, another size: another book (or another edition).
    const QString longer = bookFile(QStringLiteral("长.txt"), text + "more\r\n");
    EXPECT_EQ(rack.findMoved(BookIdentity::ofFile(longer)), 0u);
    // Its old path now holds another book: moved all the same.
    bookFile(QStringLiteral("书.txt"), "something else\r\n");
    EXPECT_EQ(rack.findMoved(identity), id);

    FileData* record = rack.find(id);
    // Set to a value of its own to show that relinking changes path and name but keeps the reading
    // position.
    record->nCurChapter = 7;
    rack.relink(id, copy, identity);
    EXPECT_EQ(record->path(), copy);
    EXPECT_EQ(record->name(), QStringLiteral("副本"));
    EXPECT_EQ(record->nCurChapter, 7);
    // The record now points at a file that exists and matches, so it no longer counts as moved.
    EXPECT_EQ(rack.findMoved(identity), 0u);
}

TEST_F(BookIdentities, AreLearntForRowsOfAnOlderRackAndADamagedSideFileIsSetAside) {
    const QString book = bookFile(QStringLiteral("书.txt"), "text\r\n");
    {
        BookRack rack(m_path);
        rack.add(FileData::forImport(book));
        rack.add(FileData::forImport(m_dir.filePath(QStringLiteral("gone.txt"))));
        ASSERT_TRUE(rack.SaveRack());
    }
    writeAll(sidePath(), "{ not json");
    BookRack rack(m_path);
    ASSERT_TRUE(rack.LoadRack());
    ASSERT_EQ(rack.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(sidePath()));  // moved aside
    // With the side file unusable the rows still load, only without identities.
    EXPECT_FALSE(rack.identity(rack.idAt(0)).isKnown());
    // Takes a row and not an ID. True means something new was learnt; a known identity, a missing
    // file and a row past the end (2 of 2) all give false.
    EXPECT_TRUE(rack.learnIdentity(0));
    EXPECT_FALSE(rack.learnIdentity(0));  // known now
    EXPECT_FALSE(rack.learnIdentity(1));  // no file to learn from
    EXPECT_FALSE(rack.learnIdentity(2));
    EXPECT_EQ(rack.identity(rack.idAt(0)), BookIdentity::ofFile(book));
    ASSERT_TRUE(rack.SaveRack());

    // A fresh rack shows that the learnt identity reached the disk.
    BookRack again(m_path);
    ASSERT_TRUE(again.LoadRack());
    EXPECT_EQ(again.identity(again.idAt(0)), BookIdentity::ofFile(book));
}

TEST(BookRackLocation, LivesInTheReaderDataFolder) {
    const QString expected = QDir(velmora::platform::dataDir(QStringLiteral("velreader")))
                                 .filePath(QStringLiteral("bookrack.rack"));
    EXPECT_EQ(BookRack::defaultPath(), expected);
    // The default path must lie in the tests' own home, or a test using it could touch the user's
    // rack.
    EXPECT_TRUE(BookRack::defaultPath().startsWith(velmora::test::isolatedHome()));
}
