#include <gtest/gtest.h>

#include <iconv.h>

#include "shared/platform/Gb18030.h"
#include "support/Gb18030Reference.h"

using namespace velmora::platform;
using velmora::test::Gb18030Reference;

namespace {

// Whether glibc's iconv decodes `bytes` at all.
bool iconvDecodes(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char out[16];
    char* outPtr = out;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return rc != static_cast<size_t>(-1);
}

}  // namespace

// Each plane in one string, against iconv one character at a time.
TEST(Gb18030, AgreesWithIconvOnEveryCharacterOfEveryPlane) {
    for (int plane = 0; plane <= 16; ++plane) {
        const Gb18030Reference ref = Gb18030Reference::plane(plane);
        ASSERT_FALSE(ref.chars.empty());
        const QByteArray bytes = toGb18030(ref.text);
        EXPECT_EQ(ref.firstDifference(bytes), "") << "plane " << plane;
        EXPECT_EQ(gb18030Length(ref.text), bytes.size());
        EXPECT_TRUE(fromGb18030(bytes) == ref.text) << "plane " << plane;
        // Where iconv has no code, the fallback table must have one.
        for (const char32_t c : ref.unconvertible) {
            EXPECT_NE(gb18030FallbackCode(c), 0U) << std::hex << "U+" << static_cast<quint32>(c);
        }
    }
}

// A character iconv has no code for takes a four-byte code that iconv does not
// read as anything else, and comes back alone from the decoder.
TEST(Gb18030, CharactersIconvCannotEncodeRoundTripThroughFourByteCodes) {
    for (const char32_t c : Gb18030Reference::plane(0).unconvertible) {
        const QString text = QString::fromUcs4(&c, 1);
        const QByteArray bytes = toGb18030(text);
        SCOPED_TRACE(bytes.toHex().toStdString());
        ASSERT_EQ(bytes.size(), 4);
        EXPECT_EQ(gb18030CharLength(bytes.constData(), bytes.size(), 0), 4);
        EXPECT_FALSE(iconvDecodes(bytes));
        EXPECT_EQ(fromGb18030("a" + bytes + "b"), QLatin1Char('a') + text + QLatin1Char('b'));
    }
}

TEST(Gb18030, EncodesGbkCharactersAsTwoBytesAndRoundTrips) {
    const QString text = QStringLiteral("第一章 天下abc");
    const QByteArray bytes = toGb18030(text);
    // 第 = B5DA, 一 = D2BB in GBK.
    EXPECT_EQ(bytes.left(4), QByteArray("\xB5\xDA\xD2\xBB"));
    EXPECT_EQ(bytes.size(), 2 * 5 + 1 + 3);
    EXPECT_EQ(gb18030Length(text), bytes.size());
    EXPECT_EQ(fromGb18030(bytes), text);
}

TEST(Gb18030, CharactersOutsideGbkTakeFourBytesAndRoundTrip) {
    const QString text = QString::fromUtf8("\xF0\x9F\x98\x80€");  // emoji, euro sign
    const QByteArray bytes = toGb18030(text);
    EXPECT_EQ(bytes.size(), 4 + 2);
    EXPECT_EQ(fromGb18030(bytes), text);
}

TEST(Gb18030, InvalidBytesDecodeToReplacementWithoutLosingTheRest) {
    const QByteArray bytes(
        "ab\xFF"
        "cd");
    const QString text = fromGb18030(bytes);
    EXPECT_TRUE(text.startsWith(QStringLiteral("ab")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("cd")));
}

TEST(Gb18030, PrefixNeverSplitsACharacter) {
    const QByteArray bytes =
        toGb18030(QString::fromUtf8("a中\xF0\x9F\x98\x80"
                                    "b"));
    ASSERT_EQ(bytes.size(), 1 + 2 + 4 + 1);
    struct Case {
        int max;
        int expected;
    };
    for (const Case c :
         {Case{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {6, 3}, {7, 7}, {8, 8}, {99, 8}}) {
        EXPECT_EQ(gb18030Prefix(bytes, c.max).size(), c.expected) << "max " << c.max;
    }
}
