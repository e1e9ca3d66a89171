#include <gtest/gtest.h>

#include "shared/platform/Gb18030.h"

using namespace velmora::platform;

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
