/*
 * Checks whether TextPresence finds anything readable in a file. Each sample is written to a
 * temporary file and judged by its path: blanks, control bytes, zeros, invalid bytes and
 * byte-order marks do not count as text, while a single letter, digit or question mark does.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shared/platform/Gb18030.h"
#include "text/EncodedBooks.h"
#include "velreader/text/TextPresence.h"

using velmora::test::encodedWithIconv;

namespace {

TEST(TextPresence, FilesWithoutAnythingToReadAreTold) {
    QByteArray controls;
    // Zero is left out, as it has a case of its own.
    for (char c = 1; c < 0x20; ++c) {
        controls += c;
    }
    // The one letter added later comes after 3 MiB of blanks, so looking at the start of the file
    // alone would miss it.
    QByteArray manyBlanks(3 * 1024 * 1024, ' ');
    manyBlanks[manyBlanks.size() / 2] = '\n';
    struct Case {
        const char* what;
        QByteArray bytes;
        bool text;
    };
    for (const Case& c : {
             Case{"empty", QByteArray(), false},
             {"blanks and line breaks", " \t\r\n\r\n   \f\v", false},
             {"zeros", QByteArray(70000, '\0'), false},
             {"control bytes", controls, false},
             {"bytes that are no character", QByteArray(5000, '\xFF'), false},
             {"UTF-16 blanks", encodedWithIconv(QStringLiteral("\r\n  \r\n"), "UTF-16LE"), false},
             {"full-width blanks", encodedWithIconv(QStringLiteral("　　\r\n"), "GB18030"), false},
             {"byte-order marks", "\xEF\xBB\xBF\xFF\xFE", false},
             {"one letter after megabytes of blanks", manyBlanks + "x", true},
             {"a question mark", "?", true},
             {"a digit", "\r\n7\r\n", true},
             {"Big5", encodedWithIconv(velmora::test::traditionalBook(), "BIG5"), true},
             {"UTF-16", encodedWithIconv(QStringLiteral("\r\n好"), "UTF-16BE"), true},
         }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("书.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        // Closing writes out what QFile still buffers; the check opens the file anew by its path
        // and could otherwise see it empty.
        file.close();
        EXPECT_EQ(TextPresence::fileHasText(path), c.text) << c.what;
    }
}

TEST(TextPresence, AFileThatCannotBeReadHasNoText) {
    QTemporaryDir dir;
    EXPECT_FALSE(TextPresence::fileHasText(dir.filePath(QStringLiteral("不存在.txt"))));
    // A directory exists but has no bytes to read, and must give false like a missing file.
    EXPECT_FALSE(TextPresence::fileHasText(dir.path()));
}

}  // namespace
