/*
 * Checks the record of one book: what an import fills in, and how text goes into and out of its
 * fixed-size fields. Text is stored as GB18030 bytes with a terminator, so the limits count bytes
 * and not characters. The setters cut and clear, and the getters must stop at the field's end.
 */
#include <gtest/gtest.h>

#include "shared/platform/Gb18030.h"
#include "velreader/rack/FileData.h"

using velmora::platform::toGb18030;

TEST(FileData, ImportedRecordStartsAtTheFirstChapter) {
    const FileData record = FileData::forImport(QStringLiteral("/home/u/小说/斗破苍穹.txt"));
    EXPECT_EQ(record.name(), QStringLiteral("斗破苍穹"));
    EXPECT_EQ(record.path(), QStringLiteral("/home/u/小说/斗破苍穹.txt"));
    EXPECT_EQ(record.nChapterCount, 1);
    EXPECT_EQ(record.nCurChapter, 1);
    EXPECT_EQ(record.nFirstLine, 0);
    EXPECT_EQ(record.bJoined, 0);
    EXPECT_EQ(record.fPageFraction, 0.0f);
    EXPECT_EQ(record.fProgress, 0.0f);
}

TEST(FileData, NameDropsOnlyATxtExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
    };
    // The extension matches in either case, but a name that is nothing except .txt stays whole.
    for (const Case c : {Case{u"/b/a.txt", u"a"},
                         {u"/b/长篇.TXT", u"长篇"},
                         {u"/b/a.text", u"a.text"},
                         {u"/b/a.", u"a."},
                         {u"/b/.txt", u".txt"},
                         {u"/b/novel", u"novel"}}) {
        EXPECT_EQ(FileData::forImport(QString::fromUtf16(c.path)).name(),
                  QString::fromUtf16(c.name))
            << QString::fromUtf16(c.path).toStdString();
    }
}

TEST(FileData, LongTextIsCutTo259BytesOnACharacterBoundary) {
    FileData record;
    // 130 two-byte characters are 260 bytes: the last one does not fit.
    record.setName(QString(130, QChar(u'书')));
    EXPECT_EQ(record.name(), QString(129, QChar(u'书')));
    // 129 characters fill bytes 0 to 257, so the terminator is at 258 and no half character
    // remains.
    EXPECT_EQ(record.szName[258], '\0');
    // One ASCII byte first: 259 bytes fit exactly, terminated at the last byte.
    record.setPath(u'a' + QString(130, QChar(u'书')));
    EXPECT_EQ(toGb18030(record.path()).size(), 259);
    EXPECT_EQ(record.szPath[259], '\0');
}

TEST(FileData, ShorterTextClearsTheRestOfTheField) {
    FileData record;
    record.setName(QStringLiteral("一个很长很长的书名"));
    record.setName(QStringLiteral("短"));
    EXPECT_EQ(record.name(), QStringLiteral("短"));
    // 短 takes bytes 0 and 1; the old title's bytes must be gone from there on.
    for (qsizetype i = 2; i < FileData::kTextFieldSize; ++i) {
        ASSERT_EQ(record.szName[i], '\0') << i;
    }
}

TEST(FileData, FieldWithoutTerminatorIsReadToItsEndOnly) {
    FileData record;
    // All 260 bytes are filled, leaving no room for a terminator.
    std::fill(std::begin(record.szName), std::end(record.szName), 'n');
    record.setPath(QStringLiteral("p"));
    EXPECT_EQ(record.name(), QString(260, u'n'));
}
