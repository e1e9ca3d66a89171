/*
 * Checks the lunar month pages and the calendar dialog that shows them. The page tests build
 * LunarMonthPage directly and compare its texts and week layout with known dates. The dialog tests
 * start from a ManualClock set to 2026-02-17, the lunar New Year, so today is the same on each
 * run; they change the date by clicks, ShowDate or StepMonths and then read selectedDate, the grid
 * and the labels. The supported days run from 1901-01-01 to 2050-12-31, and both ends are tested.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "alarmdesk/calendar/CCalendar.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/main/CWnlHDlg.h"
#include "alarmdesk/ui/main/LunarMonthPage.h"
#include "alarmdesk/ui/main/MonthGrid.h"
#include "shared/controls/CButtonEx.h"

namespace {

// The lunar text of `date` on its month page.
QString lunarText(const QDate& date) {
    const LunarMonthPage page(date.year(), date.month());
    for (const LunarMonthPage::Day& day : page.days()) {
        if (day.date == date) {
            return day.lunarText;
        }
    }
    // A date the page lacks gives this text, so the comparison fails with a readable value; a page
    // with no days ends here too.
    return QStringLiteral("(not on the page)");
}

TEST(LunarMonthPage, DaysShowTheirLunarNamesAndMonthsTheirNames) {
    LunarDate newYear;
    ASSERT_TRUE(CCalendar::SolarToLunar(2026, 2, 17, newYear));
    ASSERT_EQ(newYear, (LunarDate{2026, 1, 1}));

    // The first day of a lunar month shows the month's name in place of the day. 2026-02-17 plus
    // 30 days is 2026-03-19, which reads 二月, while 2026-03-08, 19 days on, is the 20th.
    const struct {
        QDate date;
        const char16_t* text;
    } cases[] = {
        {QDate(2026, 2, 16), u"廿九"},  // New Year's Eve
        {QDate(2026, 2, 17), u"正月"},  // the first day shows the month
        {QDate(2026, 2, 18), u"初二"},
        {QDate(2026, 3, 8), u"二十"},  // DayName, not the picker's spelling
        {QDate(2026, 3, 19), u"二月"},
        {QDate(2025, 6, 25), u"六月"},  // 2025 has a leap sixth month
        {QDate(2025, 7, 25), u"闰六月"},
        {QDate(2025, 7, 26), u"初二"},
        {QDate(2025, 12, 20), u"十一月"},
        {QDate(2026, 1, 19), u"十二月"},
        {QDate(1901, 1, 1), u"十一"},    // the first day of the range
        {QDate(2050, 12, 31), u"十八"},  // the last one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lunarText(c.date), QString::fromUtf16(c.text)) << c.date.toString().toStdString();
    }
    EXPECT_EQ(LunarMonthPage::lunarDateText(QDate(2026, 2, 17)),
              QStringLiteral("丙午 马年(2026) 正月初一"));
    // The leap month began on 2025-07-25, so seven days later is its 8th day.
    EXPECT_EQ(LunarMonthPage::lunarDateText(QDate(2025, 8, 1)),
              QStringLiteral("乙巳 蛇年(2025) 闰六月初八"));
}

// weekCount includes the blank cells before the 1st: August 2026 needs 6 + 31 = 37 cells and so
// six rows, February 0 + 28 and so four.
TEST(LunarMonthPage, LaysOutWeeksFromSunday) {
    const LunarMonthPage february(2026, 2);  // starts on a Sunday
    EXPECT_EQ(february.firstColumn(), 0);
    EXPECT_EQ(february.days().size(), 28u);
    EXPECT_EQ(february.weekCount(), 4);
    const LunarMonthPage august(2026, 8);  // a Saturday, 31 days
    EXPECT_EQ(august.firstColumn(), 6);
    EXPECT_EQ(august.weekCount(), 6);
    // One month past either end gives an empty page.
    EXPECT_TRUE(LunarMonthPage(1900, 12).days().empty());
    EXPECT_TRUE(LunarMonthPage(2051, 1).days().empty());
}

class CalendarDlgTest : public ::testing::Test {
protected:
    // Clicks go to positions inside the window, so it has to be on screen and laid out first; a
    // failed assertion here skips the test body.
    void SetUp() override {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    void click(velmora::controls::CButtonEx* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Must stay above dialog: members are built in this order, and the dialog's constructor takes
    // the clock.
    ManualClock clock{QDateTime(QDate(2026, 2, 17), QTime(9, 0))};
    CWnlHDlg dialog{clock};
};

TEST_F(CalendarDlgTest, OpensOnTodayWithItsLunarDate) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("万年历"));
    EXPECT_EQ(dialog.selectedDate(), QDate(2026, 2, 17));
    EXPECT_EQ(dialog.grid()->today(), QDate(2026, 2, 17));
    EXPECT_EQ(dialog.monthLabel()->text(), QStringLiteral("2026年2月"));
    EXPECT_TRUE(dialog.lunarLabel()->text().contains(QStringLiteral("星期二")));
    EXPECT_TRUE(dialog.lunarLabel()->text().contains(QStringLiteral("丙午 马年(2026) 正月初一")));

    // A click on a day selects it.
    const QRect cell = dialog.grid()->cellRect(QDate(2026, 2, 16));
    // An empty rectangle has no useful centre to click.
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(dialog.grid(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dialog.selectedDate(), QDate(2026, 2, 16));
    // The day before New Year still belongs to lunar year 2025.
    EXPECT_TRUE(dialog.lunarLabel()->text().contains(QStringLiteral("乙巳 蛇年(2025) 十二月廿九")));
    EXPECT_EQ(dialog.grid()->today(), QDate(2026, 2, 17));
}

TEST_F(CalendarDlgTest, StepsAcrossYearEndsKeepingTheDayInTheMonth) {
    // A day the target month lacks becomes that month's last day: 2026-01-31 plus a month gives
    // 02-28, and 2024-02-29 plus a year gives 2025-02-28.
    const struct {
        QDate from;
        velmora::controls::CButtonEx* button;
        QDate to;
    } cases[] = {
        {QDate(2026, 12, 31), dialog.nextMonthButton(), QDate(2027, 1, 31)},
        {QDate(2026, 1, 15), dialog.prevMonthButton(), QDate(2025, 12, 15)},
        {QDate(2026, 1, 31), dialog.nextMonthButton(), QDate(2026, 2, 28)},
        {QDate(2024, 2, 29), dialog.nextYearButton(), QDate(2025, 2, 28)},
        {QDate(2026, 3, 1), dialog.prevYearButton(), QDate(2025, 3, 1)},
    };
    for (const auto& c : cases) {
        dialog.ShowDate(c.from);
        click(c.button);
        EXPECT_EQ(dialog.selectedDate(), c.to) << c.from.toString().toStdString();
        EXPECT_EQ(dialog.grid()->page().year(), c.to.year());
        EXPECT_EQ(dialog.grid()->page().month(), c.to.month());
        EXPECT_EQ(dialog.monthLabel()->text(),
                  QStringLiteral("%1年%2月").arg(c.to.year()).arg(c.to.month()));
    }
    click(dialog.todayButton());
    EXPECT_EQ(dialog.selectedDate(), QDate(2026, 2, 17));
}

TEST_F(CalendarDlgTest, StopsAtTheEndsOfTheRange) {
    dialog.ShowDate(QDate(1901, 1, 20));
    EXPECT_FALSE(dialog.prevMonthButton()->isEnabled());
    EXPECT_FALSE(dialog.prevYearButton()->isEnabled());
    EXPECT_TRUE(dialog.nextMonthButton()->isEnabled());
    // Called directly because a disabled button ignores clicks. The target, 1900-12-20, is out of
    // range and the selection stays on the 20th; it does not move to 1901-01-01, as it does when
    // ShowDate gets an early date.
    dialog.StepMonths(-1);
    EXPECT_EQ(dialog.selectedDate(), QDate(1901, 1, 20));
    EXPECT_TRUE(dialog.lunarLabel()->text().contains(QStringLiteral("十二月初一")));

    dialog.ShowDate(QDate(1901, 6, 1));  // a month back is allowed, a year is not
    EXPECT_TRUE(dialog.prevMonthButton()->isEnabled());
    EXPECT_FALSE(dialog.prevYearButton()->isEnabled());

    dialog.ShowDate(QDate(2050, 12, 31));
    EXPECT_FALSE(dialog.nextMonthButton()->isEnabled());
    EXPECT_FALSE(dialog.nextYearButton()->isEnabled());
    EXPECT_TRUE(dialog.prevYearButton()->isEnabled());
    dialog.StepMonths(12);
    EXPECT_EQ(dialog.selectedDate(), QDate(2050, 12, 31));

    // Dates beyond the tables go to the nearest end.
    dialog.ShowDate(QDate(1850, 3, 3));
    EXPECT_EQ(dialog.selectedDate(), QDate(1901, 1, 1));
    dialog.ShowDate(QDate(2051, 2, 1));
    EXPECT_EQ(dialog.selectedDate(), QDate(2050, 12, 31));
}

TEST(CalendarDlg, TodayOutsideTheRangeCannotBeShown) {
    // Uses a clock of its own, set past the range: the dialog opens on the last supported day, and
    // there is no today to go to.
    ManualClock clock{QDateTime(QDate(2060, 5, 1), QTime(9, 0))};
    CWnlHDlg dialog{clock};
    EXPECT_EQ(dialog.selectedDate(), QDate(2050, 12, 31));
    EXPECT_FALSE(dialog.todayButton()->isEnabled());
}

}  // namespace
