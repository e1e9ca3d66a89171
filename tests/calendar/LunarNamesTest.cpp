/*
 * Checks the Chinese texts for lunar years, months and days. The single lookups count from 1 and
 * answer numbers out of range with an empty string, while the picker lists are indexed from 0. Day
 * names agree between the two; month names do not, as the lookup pads them and says 十二月 where the
 * list says 腊月.
 */
#include <gtest/gtest.h>

#include "alarmdesk/calendar/CCalendar.h"

TEST(LunarNames, YearNames) {
    // The first character repeats every 10 years, the second and the animal every 12. From 甲子 in
    // 1984 it is 40 years to 2024: 甲 again, and 4 branches past 子, which is 辰.
    EXPECT_EQ(CCalendar::YearName(2024), QStringLiteral("甲辰 龙年(2024)"));
    EXPECT_EQ(CCalendar::YearName(1984), QStringLiteral("甲子 鼠年(1984)"));
    EXPECT_EQ(CCalendar::YearName(2023), QStringLiteral("癸卯 兔年(2023)"));
}

TEST(LunarNames, MonthNames) {
    EXPECT_EQ(CCalendar::MonthName(1), QStringLiteral("　正月"));
    EXPECT_EQ(CCalendar::MonthName(10), QStringLiteral("　十月"));
    EXPECT_EQ(CCalendar::MonthName(11), QStringLiteral("  十一月"));
    EXPECT_EQ(CCalendar::MonthName(12), QStringLiteral("  十二月"));
    // One-character months are padded with the full-width space U+3000, 十一月 and 十二月 with two
    // ordinary spaces.
    EXPECT_EQ(CCalendar::MonthName(1).at(0), QChar(0x3000));
    EXPECT_TRUE(CCalendar::MonthName(0).isEmpty());
    EXPECT_TRUE(CCalendar::MonthName(13).isEmpty());
}

TEST(LunarNames, DayNames) {
    const std::pair<int, const char*> cases[] = {
        {1, "初一"},  {10, "初十"}, {11, "十一"}, {19, "十九"},
        {20, "二十"}, {21, "廿一"}, {29, "廿九"}, {30, "三十"},
    };
    for (const auto& [day, name] : cases) {
        EXPECT_EQ(CCalendar::DayName(day), QString::fromUtf8(name)) << day;
    }
    EXPECT_TRUE(CCalendar::DayName(0).isEmpty());
    EXPECT_TRUE(CCalendar::DayName(31).isEmpty());
}

TEST(LunarNames, PickerLists) {
    const QStringList& months = CCalendar::lunarMonthNames();
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.front(), QStringLiteral("正月"));
    EXPECT_EQ(months.back(), QStringLiteral("腊月"));
    const QStringList& days = CCalendar::lunarDayNames();
    ASSERT_EQ(days.size(), 30);
    // 廿 is twenty: it starts 廿一 … 廿九, never the name of day 20 itself.
    const std::pair<int, const char*> cases[] = {
        {0, "初一"},  {9, "初十"},  {10, "十一"}, {18, "十九"},
        {19, "二十"}, {20, "廿一"}, {28, "廿九"}, {29, "三十"},
    };
    for (const auto& [position, name] : cases) {
        EXPECT_EQ(days[position], QString::fromUtf8(name)) << position;
    }
    for (int day = 1; day <= 30; ++day) {
        EXPECT_EQ(days[day - 1], CCalendar::DayName(day)) << day;
        EXPECT_FALSE(days[day - 1].contains(u'甘')) << day;
    }
}
