/*
 * Pins down the values the Access import must produce: dates as text, Jet text as strings, and a
 * parsed file that survives being written to bytes and read back. The date and text tests are
 * tables of input and expected output, and each failure prints its input. The serial tests build a
 * small ParsedFile by hand, so no sample database is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "alarmdesk/store/mdb/JetText.h"
#include "alarmdesk/store/mdb/MdbSerial.h"
#include "alarmdesk/store/mdb/OleDate.h"

using namespace alarmdesk::legacy;

// The sign applies to the whole days only. For -1.25 the day is -1, 1899-12-29, and the quarter is
// added as 6 hours, which gives 06:00 and not 18:00 of the day before.
TEST(OleDate, CountsDaysFrom1899AndTheFractionForwardFromMidnight) {
    const struct {
        double days;
        const char* text;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {1.5, "1899-12-31 12:00:00"},
        {-0.5, "1899-12-30 12:00:00"},   // day 0, half a day forward
        {-1.25, "1899-12-29 06:00:00"},  // day -1, a quarter day forward
        {-36522.0, "1800-01-01 00:00:00"},
        {45352.0 + 8.5 / 24, "2024-03-01 08:30:00"},
        {0.99999999, "1899-12-31 00:00:00"},  // rounds to the next midnight
        {-657434.0, "0100-01-01 00:00:00"},
        {2958465.0 + 86399.0 / 86400, "9999-12-31 23:59:59"},
        {2958465.999999999, "9999-12-31 23:59:59"},  // would round up to 10000-01-01
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oleDateText(c.days), QString::fromLatin1(c.text)) << c.days;
    }
}

TEST(OleDate, RefusesValuesAccessCannotHold) {
    // The two finite neighbours lie one day outside the range accepted above, -657434 to 2958465.
    // NaN needs its own case because every ordered comparison with it is false.
    for (double days : {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -657435.0, 2958466.0, 1e300}) {
        EXPECT_FALSE(oleDateText(days).has_value()) << days;
    }
}

// Without the leading FF FE the bytes are UTF-16LE, so 2D 4E is U+4E2D. With it, text starts as
// one byte per character and each zero byte switches between the two forms.
TEST(JetText, DecodesPlainAndCompressedText) {
    // Lengths are given because some texts contain zero bytes. The literals are split because a
    // hex escape would swallow a following a, b or c as another digit.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("\x2d\x4e\x87\x65", 4), QStringLiteral("中文")},
        {QByteArray("\xff\xfe"
                    "abc",
                    5),
         QStringLiteral("abc")},
        // one-byte run, zero, UTF-16 run, zero, one-byte run
        {QByteArray("\xff\xfe"
                    "a\x00\x2d\x4e\x00"
                    "b",
                    8),
         QStringLiteral("a中b")},
        {QByteArray("\xff\xfe"
                    "\xe9",
                    3),
         QStringLiteral("é")},
        {QByteArray("\x41\x00\x42", 3), QStringLiteral("A")},  // odd byte dropped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeJetText(c.bytes), c.text) << c.bytes.toHex().constData();
    }
}

TEST(JetText, EmptyTextIsNotNull) {
    // isEmpty() is also true for a null QString, so both checks are needed.
    EXPECT_FALSE(decodeJetText({}).isNull());
    EXPECT_TRUE(decodeJetText({}).isEmpty());
}

TEST(MdbSerial, KeepsNullApartFromEmptyText) {
    ParsedFile parsed;
    parsed.tableNames = {QStringLiteral("Clocks")};
    MdbTable table;
    table.name = QStringLiteral("Clocks");
    table.columns = {{QStringLiteral("a"), kMdbText, 510},
                     {QStringLiteral("b"), kMdbText, 510},
                     {QStringLiteral("c"), kMdbDateTime, 8},
                     {QStringLiteral("d"), kMdbBool, 1}};
    // An invalid QVariant stands for a database null, and the date stays a plain double.
    table.rows = {{QVariant(), QVariant(QStringLiteral("")), QVariant(45352.25), QVariant(true)}};
    parsed.tables = {table};

    const std::optional<ParsedFile> back = deserialise(serialise(parsed));
    // Stops the test here, since reading an empty optional below would be undefined.
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->tables.size(), 1);
    const QVariantList& row = back->tables[0].rows.at(0);
    EXPECT_FALSE(row[0].isValid());
    ASSERT_TRUE(row[1].isValid());
    EXPECT_FALSE(row[1].toString().isNull());
    EXPECT_EQ(row[2], QVariant(45352.25));
    EXPECT_EQ(row[3], QVariant(true));
    EXPECT_EQ(back->tables[0].columns[2].type, kMdbDateTime);
}

TEST(MdbSerial, RefusesIncompleteOutput) {
    ParsedFile parsed;
    MdbTable table;
    table.columns = {{QStringLiteral("a"), kMdbLong, 4}};
    table.rows = {{QVariant(1)}, {QVariant(2)}};
    parsed.tables = {table};
    const QByteArray bytes = serialise(parsed);
    // Cutting three bytes leaves the end incomplete, while one extra byte must be refused too.
    EXPECT_FALSE(deserialise(bytes.left(bytes.size() - 3)).has_value());
    EXPECT_FALSE(deserialise(bytes + "x").has_value());
    EXPECT_FALSE(deserialise({}).has_value());
}
