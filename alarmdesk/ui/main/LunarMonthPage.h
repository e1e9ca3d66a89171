#pragma once

#include <QDate>
#include <QString>
#include <vector>

// One Gregorian month as a paper calendar prints it: each day with its lunar
// text under the day number (the day's name, or the month's name on the first
// day of a lunar month), in weeks that start on Sunday. Covers the years the
// lunar tables cover.
class LunarMonthPage final {
public:
    static constexpr int kFirstYear = 1901;
    static constexpr int kLastYear = 2050;

    struct Day {
        QDate date;
        QString lunarText;        // "初二", or "正月" / "闰四月" on a month's first day
        bool monthStart = false;  // the first day of a lunar month
    };

    LunarMonthPage(int year, int month);

    static bool inRange(int year, int month);
    // The lunar month's name of `date` ("正月" … "十二月", "闰四月"); empty
    // outside the tables.
    static QString lunarMonthName(const QDate& date);
    // "丙午 马年(2026) 正月初一"; empty outside the tables.
    static QString lunarDateText(const QDate& date);

    int year() const { return m_nYear; }
    int month() const { return m_nMonth; }
    const std::vector<Day>& days() const { return m_days; }
    // Column (0 Sunday … 6 Saturday) of the month's first day.
    int firstColumn() const { return m_nFirstColumn; }
    // Weeks the month spans (4 to 6).
    int weekCount() const;

private:
    int m_nYear;
    int m_nMonth;
    int m_nFirstColumn = 0;
    std::vector<Day> m_days;
};
