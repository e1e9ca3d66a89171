/*
 * Works out one Gregorian month with its lunar texts from the CCalendar tables. The constructor
 * fills the days and the first column once, and the week count is derived from them; a month out
 * of range leaves the page without days.
 */
#include "alarmdesk/ui/main/LunarMonthPage.h"

#include "alarmdesk/calendar/CCalendar.h"

namespace {

// An invalid QDate reports 0 for year, month and day, so it is turned away before the lookup.
bool lunarOf(const QDate& date, LunarDate& out) {
    return date.isValid() &&
           CCalendar::SolarToLunar(std::uint16_t(date.year()), std::uint16_t(date.month()),
                                   std::uint16_t(date.day()), out);
}

}  // namespace

LunarMonthPage::LunarMonthPage(int year, int month) : m_nYear(year), m_nMonth(month) {
    const QDate first(year, month, 1);
    if (!inRange(year, month) || !first.isValid()) {
        return;
    }
    // Qt numbers Monday 1 to Sunday 7; the remainder moves Sunday to column 0 and leaves Monday to
    // Saturday at 1 to 6.
    m_nFirstColumn = first.dayOfWeek() % 7;
    for (QDate date = first; date.month() == month; date = date.addDays(1)) {
        LunarDate lunar;
        if (!lunarOf(date, lunar)) {
            // Stopping at the first failed lookup keeps m_days an unbroken run from the 1st.
            break;
        }
        Day day{date, CCalendar::DayName(lunar.day), lunar.day == 1};
        if (day.monthStart) {
            day.lunarText = lunarMonthName(date);
        }
        m_days.push_back(day);
    }
}

bool LunarMonthPage::inRange(int year, int month) {
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12;
}

QString LunarMonthPage::lunarMonthName(const QDate& date) {
    LunarDate lunar;
    if (!lunarOf(date, lunar)) {
        return {};
    }
    // A leap month carries the number of the month before it: the day before
    // its first day then lies in a month of the same number.
    LunarDate before;
    // Going back lunar.day days lands on the last day of the month before. With leap month 4, a
    // date in the ordinary fourth month finds month 3 there and gets no prefix, while one in the
    // leap month finds 4 and does.
    const bool leap = CCalendar::LeapMonth(lunar.year) == lunar.month &&
                      lunarOf(date.addDays(-lunar.day), before) && before.month == lunar.month;
    const QString name = CCalendar::MonthName(lunar.month).trimmed();
    return leap ? QStringLiteral("闰") + name : name;
}

QString LunarMonthPage::lunarDateText(const QDate& date) {
    LunarDate lunar;
    if (!lunarOf(date, lunar)) {
        return {};
    }
    return CCalendar::YearName(lunar.year) + u' ' + lunarMonthName(date) +
           CCalendar::DayName(lunar.day);
}

int LunarMonthPage::weekCount() const {
    // Adding 6 rounds up: 31 days from column 5 give 42 / 7 = 6 weeks, 28 days from column 0 give
    // 34 / 7 = 4, and an empty page gives 0.
    return (m_nFirstColumn + int(m_days.size()) + 6) / 7;
}
