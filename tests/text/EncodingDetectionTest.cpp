#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shared/platform/Gb18030.h"
#include "text/EncodedBooks.h"
#include "velreader/text/BookLoader.h"
#include "velreader/text/BookText.h"
#include "velreader/text/ChapterScanner.h"
#include "velreader/text/EncodingDetector.h"
#include "velreader/text/Gb18030Encoder.h"
#include "velreader/text/IconvText.h"

using velmora::platform::toGb18030;
using velmora::test::encodedWithIconv;

namespace {

class EncodingDetectionTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("book%1.txt").arg(++m_nFiles));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir m_dir;
    int m_nFiles = 0;
};

QString titlesOf(const BookText& text) {
    const ChapterTable table = ChapterScanner::ScanChapters(text.bytes());
    return ChapterRec::titleTexts(table.chapters()).join(u'|');
}

// Files as iconv writes them, none with a byte-order mark, read through the
// loader: each is detected, its text is the book's and its chapters are found.
TEST_F(EncodingDetectionTest, EveryChineseEncodingIsDetectedAndReadWithItsChapters) {
    using namespace velmora::test;
    struct Case {
        const char* encoding;
        QString text;
        QStringList titles;
        TextEncoding expected;
    };
    for (const Case& c : {
             Case{"GB18030", simplifiedBook(), simplifiedTitles(), TextEncoding::Gb18030},
             {"GB18030", traditionalBook(), traditionalTitles(), TextEncoding::Gb18030},
             {"BIG5", traditionalBook(), traditionalTitles(), TextEncoding::Big5},
             {"BIG5-HKSCS", hongKongBook(), hongKongTitles(), TextEncoding::Big5Hkscs},
             {"UTF-16LE", simplifiedBook(), simplifiedTitles(), TextEncoding::Utf16Le},
             {"UTF-16BE", simplifiedBook(), simplifiedTitles(), TextEncoding::Utf16Be},
             {"UTF-16LE", hongKongBook(), hongKongTitles(), TextEncoding::Utf16Le},
             {"UTF-16BE", traditionalBook(), traditionalTitles(), TextEncoding::Utf16Be},
             {"UTF-8", hongKongBook(), hongKongTitles(), TextEncoding::Utf8},
             {"EUC-TW", traditionalBook(), traditionalTitles(), TextEncoding::fromName("EUC-TW")},
         }) {
        const QByteArray bytes = encodedWithIconv(c.text, c.encoding);
        EXPECT_EQ(EncodingDetector::detect(bytes), c.expected) << c.encoding;
        const BookLoadResult loaded = BookLoader::load(write(bytes));
        ASSERT_TRUE(loaded.ok) << c.encoding;
        EXPECT_EQ(loaded.text.encoding(), c.expected) << c.encoding;
        EXPECT_EQ(loaded.text.detectedEncoding(), c.expected) << c.encoding;
        EXPECT_EQ(loaded.text.bytes(), toGb18030(c.text)) << c.encoding;
        EXPECT_EQ(titlesOf(loaded.text), c.titles.join(u'|')) << c.encoding;
    }
}

// Without a single ASCII character UTF-16 has no zero bytes to tell it by.
TEST_F(EncodingDetectionTest, Utf16WithoutAnyAsciiIsToldByItsUnits) {
    const QString text = QStringLiteral(
        "第一章雨夜归人。那一年的冬天来得特别早，城外的河面上已经结了薄薄的一层冰。"
        "他推开客栈的木门，风雪跟着他一起挤了进来。");
    EXPECT_EQ(EncodingDetector::detect(encodedWithIconv(text, "UTF-16LE")), TextEncoding::Utf16Le);
    EXPECT_EQ(EncodingDetector::detect(encodedWithIconv(text, "UTF-16BE")), TextEncoding::Utf16Be);
}

// uchardet takes very short Chinese texts for single-byte encodings (你好 for
// ISO-8859-16, 一个 for TIS-620) and bytes that are no text for Windows-1252;
// all of them stay as they are, GB18030.
TEST_F(EncodingDetectionTest, ShortChineseTextsAndBinaryDataStayGb18030) {
    QByteArray zeros(5000, '\0');
    zeros[2000] = 'a';
    for (const QByteArray& bytes : {
             toGb18030(QStringLiteral("你好")),
             toGb18030(QStringLiteral("一个")),
             toGb18030(QStringLiteral("第一章 开始")),
             toGb18030(QStringLiteral("好。\r\n")),
             QByteArray(5000, '\xFF'),
             QByteArray(5000, '\xB5'),  // taken for Korean
             zeros,
         }) {
        const BookText read = BookText::fromFileBytes(bytes);
        EXPECT_EQ(read.encoding(), TextEncoding::Gb18030) << bytes.first(20).toHex().data();
        EXPECT_EQ(read.bytes(), bytes);
    }
}

// Korean and Japanese text is well-formed GB18030 too: told by its Hangul
// and spaces, and by its kana.
TEST_F(EncodingDetectionTest, KoreanAndJapaneseTextIsReadInItsOwnEncoding) {
    const QString korean = QStringLiteral(
        "제1장 나무꾼\r\n옛날 옛적에 한 마을에 가난한 나무꾼이 살았습니다. 그는 매일 산에 "
        "올라가 나무를 했습니다. 어느 날 그는 연못에 도끼를 빠뜨렸습니다.\r\n");
    const QString japanese = QStringLiteral(
        "\r\n第一章 木こり\r\nむかしむかし、ある村に貧しい木こりが住んでいました。彼は毎日山に"
        "登って木を切りました。ある日、彼は池に斧を落としてしまいました。\r\n");
    struct Case {
        QString text;
        const char* encoding;
        const char* detected;
    };
    for (const Case& c : {Case{korean, "EUC-KR", "UHC"},
                          {japanese, "EUC-JP", "EUC-JP"},
                          {japanese, "SHIFT_JIS", "SHIFT_JIS"}}) {
        const BookText text = BookText::fromFileBytes(encodedWithIconv(c.text, c.encoding));
        EXPECT_EQ(text.encoding(), TextEncoding::fromName(c.detected)) << c.encoding;
        EXPECT_EQ(text.bytes(), toGb18030(c.text)) << c.encoding;
    }
}

// The samples miss what lies between them: a Big5 book with Hong Kong
// characters only there is read as Big5-HKSCS, and a UTF-8 book damaged there
// stays UTF-8.
TEST_F(EncodingDetectionTest, WhatTheSamplesMissDecidesTheReadingOfTheWholeBook) {
    using namespace velmora::test;
    QString big5Text;
    while (big5Text.size() < 1000 * 1000) {
        big5Text += traditionalBook();
    }
    // An eighth of the way in: no sample is taken there.
    const QString withHongKong =
        big5Text.left(500 * 1000) + hongKongBook() + big5Text.mid(500 * 1000);
    const QByteArray big5 = encodedWithIconv(big5Text.left(500 * 1000), "BIG5") +
                            encodedWithIconv(hongKongBook(), "BIG5-HKSCS") +
                            encodedWithIconv(big5Text.mid(500 * 1000), "BIG5");
    EXPECT_EQ(EncodingDetector::detect(big5), TextEncoding::Big5);
    const BookText hk = BookText::fromFileBytes(big5);
    EXPECT_EQ(hk.encoding(), TextEncoding::Big5Hkscs);
    EXPECT_EQ(hk.bytes(), toGb18030(withHongKong));

    QByteArray utf8 = big5Text.toUtf8();
    const qsizetype broken = utf8.indexOf('\n', utf8.size() / 8) + 1;
    utf8.insert(broken, '\xFF');
    const BookText damaged = BookText::fromFileBytes(utf8);
    EXPECT_EQ(damaged.encoding(), TextEncoding::Utf8);
    const QByteArray whole = big5Text.toUtf8();
    EXPECT_EQ(damaged.bytes(), toGb18030(QString::fromUtf8(whole.first(broken)) + u'?' +
                                         QString::fromUtf8(whole.sliced(broken))));
}

// A book that starts with pages of ASCII (a licence, a list of sites) is
// told by the text after them.
TEST_F(EncodingDetectionTest, SamplesStartWhereTheTextStopsBeingAscii) {
    QByteArray preface;
    while (preface.size() < 200 * 1024) {
        preface += "Downloaded from a site that keeps every chapter. Read it online.\r\n";
    }
    const QByteArray big5 = preface + encodedWithIconv(velmora::test::traditionalBook(), "BIG5");
    const BookText text = BookText::fromFileBytes(big5);
    EXPECT_EQ(text.encoding(), TextEncoding::Big5);
    EXPECT_EQ(text.bytes(), preface + toGb18030(velmora::test::traditionalBook()));
}

// A chosen encoding is kept whatever does not decode; the detected one is
// still told.
TEST_F(EncodingDetectionTest, AChosenEncodingIsReadWhateverTheDetectionSays) {
    using namespace velmora::test;
    const QByteArray gb = toGb18030(simplifiedBook());
    const BookText asBig5 = BookText::fromFileBytes(gb, TextEncoding(TextEncoding::Big5));
    EXPECT_EQ(asBig5.encoding(), TextEncoding::Big5);
    EXPECT_EQ(asBig5.detectedEncoding(), TextEncoding::Gb18030);
    EXPECT_NE(asBig5.bytes(), gb);
    EXPECT_FALSE(asBig5.bytes().contains('\0'));

    const QByteArray big5 = encodedWithIconv(traditionalBook(), "BIG5");
    const BookText asGb = BookText::fromFileBytes(big5, TextEncoding(TextEncoding::Gb18030));
    EXPECT_EQ(asGb.bytes(), big5);
    EXPECT_EQ(asGb.detectedEncoding(), TextEncoding::Big5);
    EXPECT_EQ(BookText::fromFileBytes(big5, TextEncoding(TextEncoding::Big5Hkscs)).bytes(),
              toGb18030(traditionalBook()));

    const QByteArray utf16 = encodedWithIconv(simplifiedBook(), "UTF-16LE");
    EXPECT_EQ(BookText::fromFileBytes(utf16, TextEncoding(TextEncoding::Utf16Be)).bytes(),
              Gb18030Encoder::fromUtf16(utf16, true));
    // A byte-order mark is no text in the encoding it marks.
    EXPECT_EQ(
        BookText::fromFileBytes("\xFF\xFE" + utf16, TextEncoding(TextEncoding::Utf16Le)).bytes(),
        toGb18030(simplifiedBook()));
    EXPECT_EQ(BookText::fromFileBytes("\xEF\xBB\xBF" + simplifiedBook().toUtf8(),
                                      TextEncoding(TextEncoding::Utf8))
                  .bytes(),
              toGb18030(simplifiedBook()));
}

// Large books are decoded in parts on several threads, cut after line feeds.
// Wherever the cuts fall (next to malformed bytes, before a character cut off
// by the end), the result must be that of one pass.
TEST(IconvText, DecodingInPartsGivesTheSameAsOnePass) {
    const QByteArray pieces[] = {
        "a", "\n", "\r\n", "\xA4\xA4", "\xA1\x41", "\xB0\x40", "\x80", "\xFF", "\xA4",
    };
    quint32 seed = 4321;
    const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int round = 0; round < 100; ++round) {
        QByteArray input;
        const bool wellFormed = round % 3 == 0;  // characters and line ends only
        const int count = 1 + static_cast<int>(next() % 60);
        for (int i = 0; i < count; ++i) {
            input += pieces[next() % (wellFormed ? 6 : std::size(pieces) - 1)];
        }
        if (round % 5 == 0) {
            input += pieces[8];  // a lead byte cut off by the end
        }
        for (const bool lenient : {false, true}) {
            const std::optional<QByteArray> whole =
                IconvText::toGb18030InParts(input, "BIG5", lenient, 1);
            ASSERT_TRUE(whole.has_value() || !(lenient || wellFormed)) << input.toHex().data();
            for (int parts = 2; parts <= 7; ++parts) {
                EXPECT_EQ(IconvText::toGb18030InParts(input, "BIG5", lenient, parts), whole)
                    << "input " << input.toHex().toStdString() << ", lenient " << lenient
                    << ", parts " << parts;
            }
        }
    }
    EXPECT_EQ(IconvText::toGb18030InParts("\xA4\xA4z\xFF", "BIG5", true, 1),
              toGb18030(QStringLiteral("中z?")));
    EXPECT_FALSE(IconvText::toGb18030InParts("\xA4\xA4z\xFF", "BIG5", false, 1).has_value());
    EXPECT_FALSE(IconvText::toGb18030InParts("a", "NO-SUCH-ENCODING", true, 1).has_value());
}

}  // namespace
