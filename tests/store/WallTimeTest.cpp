/*
 * Checks that a time of day and date without a time zone survives reading, writing and arithmetic.
 * Text goes in through fromText() and comes back through toText(), so most checks compare the
 * stored form. Bad text, a null QDateTime and a sum past the year 9999 give an invalid value, not
 * an error.
 */
#include <gtest/gtest.h>

#include "alarmdesk/store/WallTime.h"

TEST(WallTimeTest, ReadsAndWritesTheStoredText) {
    struct Case {
        const char* text;
        const char* stored;  // nullptr: invalid
    };
    // A T separator, outer blanks and a missing time are accepted and normalised, so 2024-03-01
    // becomes midnight. Unpadded fields, hour 24 and trailing characters are refused, as is
    // 2023-02-29, since 2023 is no leap year.
    const Case cases[] = {
        {"2024-03-01 08:30:00", "2024-03-01 08:30:00"},
        {"2024-03-01T08:30:05", "2024-03-01 08:30:05"},
        {" 2024-02-29 23:59:59 ", "2024-02-29 23:59:59"},
        {"2024-03-01", "2024-03-01 00:00:00"},
        {"1899-12-30 00:00:00", "1899-12-30 00:00:00"},
        {"9999-12-31 23:59:59", "9999-12-31 23:59:59"},
        {"2023-02-29 08:00:00", nullptr},
        {"2024-04-31 08:00:00", nullptr},
        {"2024-03-01 24:00:00", nullptr},
        {"2024-03-01 08:60:00", nullptr},
        {"0050-01-01 00:00:00", nullptr},
        {"2024-3-1 8:30:00", nullptr},
        {"2024-03-01 08:30:00x", nullptr},
        {"", nullptr},
        {"abc", nullptr},
    };
    for (const Case& c : cases) {
        const WallTime t = WallTime::fromText(QString::fromLatin1(c.text));
        EXPECT_EQ(t.isValid(), c.stored != nullptr) << c.text;
        if (c.stored) {
            EXPECT_EQ(t.toText(), QString::fromLatin1(c.stored)) << c.text;
        } else {
            EXPECT_TRUE(t.toText().isEmpty()) << c.text;
            EXPECT_EQ(t.parts().year, -1) << c.text;
        }
    }
}

TEST(WallTimeTest, PartsAndWeekdays) {
    const WallTime sunday = WallTime::fromText(u"2024-06-02 23:58:07");
    const WallTime::Parts p = sunday.parts();
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 6);
    EXPECT_EQ(p.day, 2);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 58);
    EXPECT_EQ(p.second, 7);
    // Weekdays count from Sunday as 0, so one day later gives 1 and one day earlier wraps round to
    // 6.
    EXPECT_EQ(p.weekday, 0);
    EXPECT_EQ(sunday.addSecs(86400).parts().weekday, 1);
    EXPECT_EQ(sunday.addSecs(-86400).parts().weekday, 6);
    // Before 1970 the arithmetic still floors to whole days.
    const WallTime old = WallTime::fromText(u"1899-12-30 00:00:01");
    EXPECT_EQ(old.parts().weekday, 6);
    EXPECT_EQ(old.addSecs(-2).toText(), QStringLiteral("1899-12-29 23:59:59"));
}

TEST(WallTimeTest, ArithmeticIgnoresDaylightSaving) {
    const WallTime a = WallTime::fromText(u"2024-03-31 01:30:00");
    const WallTime b = a.addSecs(3600);
    // Central European clocks jump from 02:00 to 03:00 on this date; the sum must still land on
    // 02:30.
    EXPECT_EQ(b.toText(), QStringLiteral("2024-03-31 02:30:00"));
    EXPECT_EQ(a.secsTo(b), 3600);
    // An invalid operand gives 0, the same as two equal times, so a caller has to check isValid()
    // to tell them apart.
    EXPECT_EQ(a.secsTo(WallTime()), 0);
    EXPECT_FALSE(WallTime().addSecs(5).isValid());
    EXPECT_FALSE(WallTime::fromText(u"9999-12-31 23:59:59").addSecs(1).isValid());
}

TEST(WallTimeTest, RoundTripsQDateTime) {
    const QDateTime dt(QDate(2024, 1, 2), QTime(3, 4, 5));
    const WallTime t = WallTime::fromDateTime(dt);
    EXPECT_EQ(t.toText(), QStringLiteral("2024-01-02 03:04:05"));
    EXPECT_EQ(t.toDateTime(), dt);
    EXPECT_EQ(t.timeText(), QStringLiteral("03:04:05"));
    EXPECT_FALSE(WallTime::fromDateTime(QDateTime()).isValid());
    EXPECT_TRUE(WallTime() < t);
    EXPECT_TRUE(t < t.addSecs(1));
}
