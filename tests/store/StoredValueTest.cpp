/*
 * Pins down how loosely typed database values are read as integers, booleans, texts and wall-clock
 * times. A value that does not fit gives a fallback instead of an error: 0, false or an invalid
 * time. No database is needed, as the conversions take a QVariant directly.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "alarmdesk/store/StoredValue.h"

TEST(StoredValueTest, IntegersReadLeniently) {
    struct Case {
        QVariant value;
        qint32 expected;
    };
    // Only whole numbers within 32 bits count: 2147483647 is kept, while 2147483648 gives 0
    // instead of wrapping round, and 3.0 gives 3 but 3.5 is not rounded. Text may have blanks
    // around the number but nothing else.
    const Case cases[] = {
        {QVariant(), 0},
        {QVariant(42LL), 42},
        {QVariant(-1), -1},
        {QVariant(2147483647LL), 2147483647},
        {QVariant(2147483648LL), 0},
        {QVariant(-2147483649LL), 0},
        {QVariant(3.0), 3},
        {QVariant(3.5), 0},
        {QVariant(QStringLiteral(" 17 ")), 17},
        {QVariant(QStringLiteral("abc")), 0},
        {QVariant(QStringLiteral("12abc")), 0},
        {QVariant(QStringLiteral("99999999999")), 0},
        {QVariant(true), 1},
        {QVariant(QByteArray("\x01\x02")), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredValue::toInt32(c.value), c.expected) << c.value.toString().toStdString();
    }
}

TEST(StoredValueTest, BooleansTextsAndDates) {
    EXPECT_TRUE(StoredValue::toBool(QVariant(-1)));
    // 0.5 is true although cutting it to an integer would give 0.
    EXPECT_TRUE(StoredValue::toBool(QVariant(0.5)));
    EXPECT_FALSE(StoredValue::toBool(QVariant()));
    EXPECT_FALSE(StoredValue::toBool(QVariant(QStringLiteral("yes"))));
    EXPECT_EQ(StoredValue::toText(QVariant()), QString());
    EXPECT_EQ(StoredValue::toText(QVariant(12LL)), QStringLiteral("12"));
    EXPECT_EQ(StoredValue::toWallTime(QVariant(QStringLiteral("2024-03-01 08:30:00"))).toText(),
              QStringLiteral("2024-03-01 08:30:00"));
    EXPECT_EQ(
        StoredValue::toWallTime(QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 30)))).toText(),
        QStringLiteral("2024-03-01 08:30:00"));
    EXPECT_FALSE(StoredValue::toWallTime(QVariant()).isValid());
    // A bare number is not taken for a date.
    EXPECT_FALSE(StoredValue::toWallTime(QVariant(45000.5)).isValid());
    EXPECT_FALSE(StoredValue::toWallTime(QVariant(QStringLiteral("yesterday"))).isValid());
}
