/*
 * Checks the conversion of book text to GB18030 and the chapter scan that runs on the converted
 * bytes. The encoder is compared with the system converter, then given malformed UTF-8 and UTF-16.
 * The book tests pass whole files through BookText and expect the same GB18030 bytes whatever the
 * source encoding, with undecodable input kept unchanged.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "shared/platform/Gb18030.h"
#include "velreader/view/BookText.h"
#include "velreader/view/ChapterScanner.h"
#include "velreader/view/Gb18030Encoder.h"

using velmora::platform::toGb18030;

namespace {

// The encoder writes no byte order mark by default, so tests that need one put it in front
// themselves.
QByteArray utf16(const QString& text, bool bigEndian) {
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    return encoder(text);
}

}  // namespace

TEST(Gb18030Encoder, MatchesTheSystemConverterForEveryCharacter) {
    // Every character the system converter maps (it has no code for a few
    // private-use ones, which become a single '?' here).
    QString all;
    int unmapped = 0;
    for (char32_t c = 1; c < 0x10000; ++c) {
        const QChar ch(static_cast<char16_t>(c));
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        // A '?' in the output means the character has no code: the byte 0x3F never occurs inside a
        // multi-byte GB18030 sequence. The question mark itself is excluded because it properly
        // encodes to '?'.
        if (c != u'?' && toGb18030(QString(ch)).contains('?')) {
            EXPECT_EQ(Gb18030Encoder::fromUtf8(QString(ch).toUtf8()), QByteArray("?"));
            ++unmapped;
            continue;
        }
        all += ch;
    }
    // Keeps the skip above from hiding a broken system converter, which could otherwise leave
    // almost nothing to compare.
    EXPECT_LT(unmapped, 100);
    // Characters beyond U+FFFF take a surrogate pair in UTF-16 and four bytes in UTF-8, paths the
    // loop above does not reach.
    for (char32_t c : {0x10000U, 0x1F600U, 0x20000U, 0x2A6D6U, 0x10FFFFU}) {
        all += QString::fromUcs4(&c, 1);
    }
    const QByteArray expected = toGb18030(all);
    EXPECT_EQ(Gb18030Encoder::fromUtf8(all.toUtf8()), expected);
    EXPECT_EQ(Gb18030Encoder::fromUtf16(utf16(all, false), false), expected);
    EXPECT_EQ(Gb18030Encoder::fromUtf16(utf16(all, true), true), expected);
}

TEST(Gb18030Encoder, MalformedUtf8IsRefused) {
    for (const QByteArray& bytes : {
             QByteArray("\xC0\x80"),          // overlong
             QByteArray("a\xED\xA0\x80"),     // surrogate
             QByteArray("\xF4\x90\x80\x80"),  // beyond U+10FFFF
             QByteArray("\x80z"),             // stray continuation byte
             QByteArray("\xE4\xB8z"),         // sequence broken off
             toGb18030(QStringLiteral("第一章 开始")),
         }) {
        // The last sample is valid GB18030, but its first byte, 0xB5, can only be a continuation
        // byte in UTF-8, so it must be refused too.
        EXPECT_FALSE(Gb18030Encoder::fromUtf8(bytes).has_value()) << bytes.toHex().toStdString();
    }
    // The lenient form replaces the stray byte and carries on. The literal is split because
    // "\x80b" would be read as one longer hex escape.
    EXPECT_EQ(Gb18030Encoder::fromUtf8Lenient("a\x80"
                                              "b"),
              QByteArray("a?b"));
}

TEST(Gb18030Encoder, SequenceCutByTheEndCountsAsOneReplacement) {
    // The character is E4 B9 A6 in UTF-8, and the cut drops A6. Unlike a sequence broken by
    // another character, this one is accepted, and its two leftover bytes give one '?', not two.
    const QByteArray cut = QStringLiteral("书").toUtf8().left(2);
    EXPECT_EQ(Gb18030Encoder::fromUtf8("ab" + cut), QByteArray("ab?"));
}

TEST(Gb18030Encoder, BrokenUtf16BecomesReplacements) {
    QByteArray bytes = utf16(QStringLiteral("甲"), false);
    // The explicit length keeps the leading zero byte, which would otherwise end the string. The
    // unit after this one is an ordinary character and must survive as itself.
    bytes += QByteArray("\x00\xD8", 2);  // high surrogate without its pair
    bytes += utf16(QStringLiteral("乙"), false);
    bytes += 'x';  // odd last byte
    EXPECT_EQ(Gb18030Encoder::fromUtf16(bytes, false), toGb18030(QStringLiteral("甲?乙?")));
}

TEST(BookText, EveryEncodingOfABookGivesTheSameTextAndChapters) {
    const QString book = QStringLiteral(
        "斗破苍穹\r\n作者：天蚕土豆\r\n\r\n第一章 陨落的天才\r\n　　“斗之力，三段！”😀\r\n"
        "第二章 斗气大陆\r\n　　价格：€5\r\n");
    const QByteArray gb = toGb18030(book);
    struct Case {
        QByteArray bytes;
        TextEncoding encoding;
    };
    for (const Case& c : {
             Case{gb, TextEncoding::Gb18030},
             {book.toUtf8(), TextEncoding::Utf8},
             {"\xEF\xBB\xBF" + book.toUtf8(), TextEncoding::Utf8Bom},
             {"\xFF\xFE" + utf16(book, false), TextEncoding::Utf16Le},
             {"\xFE\xFF" + utf16(book, true), TextEncoding::Utf16Be},
         }) {
        const BookText text = BookText::fromFileBytes(c.bytes);
        EXPECT_EQ(text.encoding(), c.encoding);
        // Equality with the plain GB18030 bytes also shows that the byte order marks are dropped
        // and that the emoji's surrogate pair is joined correctly.
        EXPECT_EQ(text.bytes(), gb);
        EXPECT_EQ(text.length(), quint32(gb.size()));
        const ChapterTable table = ChapterScanner::ScanChapters(text.bytes());
        // Two headings give three chapters because the lines before the first heading form one of
        // their own. Its title joins those lines with a space and is cut short after 天蚕.
        ASSERT_EQ(table.count(), 3);
        EXPECT_EQ(table.chapters()[0].titleText(), QStringLiteral("斗破苍穹 作者：天蚕"));
        EXPECT_EQ(table.chapters()[2].titleText(), QStringLiteral("第二章 斗气大陆"));
    }
}

TEST(BookText, AsciiAndUndecodableBytesAreKeptAsTheyAre) {
    const QByteArray ascii("Chapter 1\r\nplain text\r\n");
    EXPECT_EQ(BookText::fromFileBytes(ascii).bytes(), ascii);
    QByteArray binary;
    for (int i = 0; i < 4096; ++i) {
        // A fixed formula gives the same bytes on each run. They begin 00 EF DE, which is neither
        // a byte order mark nor valid UTF-8, since EF must be followed by a continuation byte.
        binary += static_cast<char>((i * 7919 + i / 13) % 256);
    }
    const BookText text = BookText::fromFileBytes(binary);
    EXPECT_EQ(text.encoding(), TextEncoding::Gb18030);
    EXPECT_EQ(text.bytes(), binary);
    ChapterScanner::ScanChapters(text.bytes());  // must not read out of bounds
}
