/*
 * Tests how UTF-8 and UTF-16 books become the GB18030 bytes that the rest of the reader code works
 * on. The encoder is first compared with a reference for whole planes, then given malformed input
 * to fix what is refused and what becomes '?'. BookText is tested one level up: it detects the
 * encoding of a file's bytes, and the chapters are scanned from its converted text. The last tests
 * take the encoder's own single pass as the expected value for conversion in several parts.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "shared/platform/Gb18030.h"
#include "support/Gb18030Reference.h"
#include "velreader/text/BookText.h"
#include "velreader/text/ChapterScanner.h"
#include "velreader/text/Gb18030Encoder.h"

using velmora::platform::toGb18030;
using velmora::test::Gb18030Reference;

namespace {

// The encoder writes no byte order mark, so a test that wants one puts it in front itself.
QByteArray utf16(const QString& text, bool bigEndian) {
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    return encoder(text);
}

}  // namespace

// Each plane in one book, against iconv one character at a time.
TEST(Gb18030Encoder, MatchesTheSystemConverterForEveryCharacterOfEveryPlane) {
    for (int plane = 0; plane <= 16; ++plane) {
        const Gb18030Reference ref = Gb18030Reference::plane(plane);
        ASSERT_FALSE(ref.chars.empty());
        const std::optional<QByteArray> fromUtf8 = Gb18030Encoder::fromUtf8(ref.text.toUtf8());
        ASSERT_TRUE(fromUtf8.has_value());
        // An empty string means that no character differs; otherwise the failure message shows
        // what came back.
        EXPECT_EQ(ref.firstDifference(*fromUtf8), "") << "UTF-8, plane " << plane;
        for (const bool bigEndian : {false, true}) {
            EXPECT_EQ(ref.firstDifference(
                          Gb18030Encoder::fromUtf16(utf16(ref.text, bigEndian), bigEndian)),
                      "")
                << "UTF-16, big-endian " << bigEndian << ", plane " << plane;
        }
    }
}

TEST(Gb18030Encoder, MalformedUtf8IsRefused) {
    // The last entry is a GB18030 text: its first byte, B5, can only continue a UTF-8 sequence.
    // Refusing it is what lets such a file be told from UTF-8.
    for (const QByteArray& bytes : {
             QByteArray("\xC0\x80"),          // overlong
             QByteArray("a\xED\xA0\x80"),     // surrogate
             QByteArray("\xF4\x90\x80\x80"),  // beyond U+10FFFF
             QByteArray("\x80z"),             // stray continuation byte
             QByteArray("\xE4\xB8z"),         // sequence broken off
             toGb18030(QStringLiteral("第一章 开始")),
         }) {
        EXPECT_FALSE(Gb18030Encoder::fromUtf8(bytes).has_value()) << bytes.toHex().toStdString();
    }
    // The literal is split because "\x80b" would be read as one longer hex escape. The lenient
    // form puts '?' for the bad byte and goes on.
    EXPECT_EQ(Gb18030Encoder::fromUtf8Lenient("a\x80"
                                              "b"),
              QByteArray("a?b"));
}

TEST(Gb18030Encoder, SequenceCutByTheEndCountsAsOneReplacement) {
    // Two of the three bytes of 书. The strict form accepts this, unlike a sequence broken off in
    // the middle, and the two bytes give one '?', not two.
    const QByteArray cut = QStringLiteral("书").toUtf8().left(2);
    EXPECT_EQ(Gb18030Encoder::fromUtf8("ab" + cut), QByteArray("ab?"));
}

TEST(Gb18030Encoder, BrokenUtf16BecomesReplacements) {
    QByteArray bytes = utf16(QStringLiteral("甲"), false);
    // The length is given because the first byte is NUL, which would otherwise end the string at
    // once. The unit after it is 乙, no low surrogate, so the surrogate alone becomes '?' and 乙
    // must survive.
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
    // Each case must end in the same GB18030 bytes, so the byte order marks of the last three may
    // not reach the text.
    for (const Case& c : {
             Case{gb, TextEncoding::Gb18030},
             {book.toUtf8(), TextEncoding::Utf8},
             {"\xEF\xBB\xBF" + book.toUtf8(), TextEncoding::Utf8Bom},
             {"\xFF\xFE" + utf16(book, false), TextEncoding::Utf16Le},
             {"\xFE\xFF" + utf16(book, true), TextEncoding::Utf16Be},
         }) {
        const BookText text = BookText::fromFileBytes(c.bytes);
        EXPECT_EQ(text.encoding(), c.encoding);
        EXPECT_EQ(text.bytes(), gb);
        // The length counts GB18030 bytes, not the bytes of the file or characters.
        EXPECT_EQ(text.length(), quint32(gb.size()));
        const ChapterTable table = ChapterScanner::ScanChapters(text.bytes());
        ASSERT_EQ(table.count(), 3);
        // The text before the first title is chapter 0, named after its first 20 bytes: 8 for
        // 斗破苍穹, 2 for the line break, 6 for 作者： and 4 for 天蚕. The break reads as one space.
        EXPECT_EQ(table.chapters()[0].titleText(), QStringLiteral("斗破苍穹 作者：天蚕"));
        EXPECT_EQ(table.chapters()[2].titleText(), QStringLiteral("第二章 斗气大陆"));
    }
}

TEST(BookText, AsciiAndUndecodableBytesAreKeptAsTheyAre) {
    const QByteArray ascii("Chapter 1\r\nplain text\r\n");
    EXPECT_EQ(BookText::fromFileBytes(ascii).bytes(), ascii);
    // A fixed formula, so that each run sees the same bytes. They begin 00 EF DE, and DE cannot
    // follow EF in UTF-8, so the bytes count as GB18030 and stay untouched.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i) {
        binary += static_cast<char>((i * 7919 + i / 13) % 256);
    }
    const BookText text = BookText::fromFileBytes(binary);
    EXPECT_EQ(text.encoding(), TextEncoding::Gb18030);
    EXPECT_EQ(text.bytes(), binary);
    ChapterScanner::ScanChapters(text.bytes());  // must not read out of bounds
}

// Large books are converted in pieces on several threads. Wherever the cuts
// fall (inside characters, inside malformed runs, at a sequence the end cuts
// off), the result must be that of one pass.
TEST(Gb18030Encoder, ConvertingInPiecesGivesTheSameAsOnePass) {
    // The order matters: the loop below picks from the first four as well-formed characters, and
    // takes 10 as the line end and 6 as the cut sequence.
    const QByteArray pieces[] = {
        "a",
        "\xC3\xA9",
        "\xE4\xB8\xAD",
        "\xF0\x9F\x98\x80",
        "\x80",
        "\xE4\xB8",
        "\xF0\x9F\x98",
        "\xC0\x80",
        "\xED\xA0\x80",
        "\x80\x80\x80\x80",
        "\r\n",
        "\xEF\xBC\x8C",
        "\xF4\x90\x80\x80",
        "\xFF",
    };
    quint32 seed = 12345;
    // The fixed seed makes each run test the same inputs. The upper half of the state is used
    // because the low bits of such a generator repeat after few steps.
    const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int round = 0; round < 300; ++round) {
        QByteArray input;
        const bool wellFormed = round % 3 == 0;  // only the first four pieces and line ends
        const int count = 1 + static_cast<int>(next() % 40);
        for (int i = 0; i < count; ++i) {
            const quint32 pick = next();
            input += wellFormed ? (pick % 5 == 4 ? pieces[10] : pieces[pick % 4])
                                : pieces[pick % std::size(pieces)];
        }
        // This goes onto well-formed inputs too: a sequence cut by the end is replaced, not
        // refused, so the strict form must still give a result for them.
        if (round % 7 == 0) {
            input += pieces[6];  // cut off by the end
        }
        for (const bool lenient : {false, true}) {
            const std::optional<QByteArray> whole =
                Gb18030Encoder::fromUtf8InParts(input, lenient, 1);
            // Only the strict form may refuse, and only input with malformed pieces. The refusal
            // is then the expected value, so every number of parts must refuse as well.
            ASSERT_TRUE(whole.has_value() || !(lenient || wellFormed));
            for (int parts = 2; parts <= 7; ++parts) {
                EXPECT_EQ(Gb18030Encoder::fromUtf8InParts(input, lenient, parts), whole)
                    << "input " << input.toHex().toStdString() << ", lenient " << lenient
                    << ", parts " << parts;
            }
        }
    }
}

// UTF-16 too: cuts never part a surrogate pair, and an odd last byte stays
// with the last piece.
TEST(Gb18030Encoder, ConvertingUtf16InPiecesGivesTheSameAsOnePass) {
    // Characters of one or two units, and surrogates without their pair.
    const std::u16string pieces[] = {
        u"a", u"\n", u"中", u"\U0001F600", u"\U00020000", {char16_t(0xDC00)}, {char16_t(0xD800)},
        u"，"};
    quint32 seed = 777;
    const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int round = 0; round < 60; ++round) {
        for (const bool bigEndian : {false, true}) {
            QByteArray input;
            const int count = 1 + static_cast<int>(next() % 50);
            for (int i = 0; i < count; ++i) {
                // Goes by code units, not characters, so a pair is written as two units, each in
                // the byte order asked for: 中 (4E2D) is 2D 4E in little-endian. A lone D800
                // followed by a lone DC00 forms a pair by chance.
                for (const char16_t u : pieces[next() % std::size(pieces)]) {
                    const char high = static_cast<char>(u >> 8);
                    const char low = static_cast<char>(u & 0xFF);
                    input.append(bigEndian ? high : low).append(bigEndian ? low : high);
                }
            }
            if (round % 4 == 0) {
                input += 'x';
            }
            const QByteArray whole = Gb18030Encoder::fromUtf16InParts(input, bigEndian, 1);
            for (int parts = 2; parts <= 7; ++parts) {
                EXPECT_EQ(Gb18030Encoder::fromUtf16InParts(input, bigEndian, parts), whole)
                    << input.toHex().toStdString() << ", parts " << parts;
            }
        }
    }
}
