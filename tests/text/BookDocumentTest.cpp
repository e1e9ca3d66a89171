/*
 * Writes small books into a temporary folder, opens them with OpenBook and checks the document
 * together with the caller's record. The fixture gives each test its own folder and document.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shared/platform/Gb18030.h"
#include "velreader/text/BookDocument.h"

namespace {

class BookFiles : public ::testing::Test {
protected:
    // The file is closed when `f` goes out of scope, so its bytes are written out before a test
    // opens the returned path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    BookDocument m_doc;
};

}  // namespace

TEST_F(BookFiles, OpeningScansTheChaptersAndCountsThemInTheRecord) {
    const QString text = QStringLiteral("\r\n第一章 甲\r\n正文\r\n第二章 乙\r\n正文\r\n");
    FileData record = FileData::forImport(write(QStringLiteral("书.txt"), text.toUtf8()));
    const auto result = m_doc.OpenBook(record);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(m_doc.isOpen());
    // Compares addresses: the document refers to the caller's record, not to a copy.
    EXPECT_EQ(m_doc.record(), &record);
    EXPECT_EQ(m_doc.text().bytes(), velmora::platform::toGb18030(text));
    EXPECT_EQ(m_doc.chapters().count(), 2);
    EXPECT_EQ(record.nChapterCount, 2);
}

TEST_F(BookFiles, EmptyFileOpensWithNoChapter) {
    FileData record = FileData::forImport(write(QStringLiteral("空.txt"), {}));
    ASSERT_TRUE(m_doc.OpenBook(record).ok);
    EXPECT_EQ(m_doc.text().length(), 0u);
    // Even an empty text has a terminating zero that can be read.
    EXPECT_EQ(m_doc.text().bytes().constData()[0], '\0');
    EXPECT_EQ(record.nChapterCount, 0);
}

TEST_F(BookFiles, UnopenableFileClosesTheBookAndLeavesTheRecord) {
    FileData good = FileData::forImport(write(QStringLiteral("a.txt"), "\r\n"));
    ASSERT_TRUE(m_doc.OpenBook(good).ok);

    // A missing file and a folder must fail alike. The first pass starts with a book open, the
    // second with none.
    for (const QString& path : {m_dir.filePath(QStringLiteral("不存在.txt")), m_dir.path()}) {
        FileData missing = FileData::forImport(path);
        // A nonzero count, so that a reset to 0 would show in the byte comparison below.
        missing.nChapterCount = 7;
        const FileData before = missing;
        const auto result = m_doc.OpenBook(missing);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, QStringLiteral("无法打开文件，请检查文件是否存在？\r\n") + path);
        EXPECT_FALSE(m_doc.isOpen());
        EXPECT_EQ(m_doc.chapters().count(), 0);
        EXPECT_EQ(std::memcmp(&missing, &before, sizeof before), 0);
    }
}
