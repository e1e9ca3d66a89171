// The recurrence pickers, driven through their controls by id.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>

#include "DialogControls.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/store/WallTime.h"
#include "alarmdesk/ui/editors/CSelDayOfYearsDlg.h"
#include "alarmdesk/ui/editors/CSelIntervalDlg.h"
#include "alarmdesk/ui/editors/CSelMonthlyDlg.h"
#include "alarmdesk/ui/editors/CSelWeekDlg.h"
#include "shared/web/MessageBoxRecorder.h"

namespace {

// Both ends of the id range are included. Every checked id is followed by a space, the last one
// too, so boxes 1005 and 1006 give "1005 1006 " and no checked box gives an empty string.
QString checkedIds(const QWidget& dialog, int first, int last) {
    QString ids;
    for (int id = first; id <= last; ++id) {
        if (control<QCheckBox>(dialog, id)->isChecked()) {
            ids += QString::number(id) + u' ';
        }
    }
    return ids;
}

// GoogleTest builds a new fixture for each test, so the recorder starts empty and its count covers
// the messages of one test or one parameter case.
class PickerTest : public ::testing::Test {
protected:
    velmora::web::MessageBoxRecorder messages;
};

// --- weekly ---------------------------------------------------------------

struct WeekCase {
    const char* input;
    const char* checkedIds;  // boxes checked on opening
    std::vector<int> click;  // box ids clicked before OK
    const char* result;      // empty: refused
};

class WeekPickerTest : public PickerTest, public ::testing::WithParamInterface<WeekCase> {};

// Box ids run from Monday (1000) to Sunday (1006), but the text counts days from Sunday as 1 to
// Saturday as 7. Box 1000 therefore yields 2 and box 1006 yields 1, and clicking 1000 then 1006
// gives "1,2,": the result is in number order, not in click or box order.
TEST_P(WeekPickerTest, SeedsBoxesAndBuildsResultSundayFirst) {
    const WeekCase& c = GetParam();
    CSelWeekDlg dlg(QString::fromLatin1(c.input));
    EXPECT_EQ(checkedIds(dlg, 1000, 1006), QString::fromLatin1(c.checkedIds));
    for (int id : c.click) {
        // A click toggles, so naming a box that the input already checked clears it. The "2,4,"
        // case empties the choice this way.
        control<QCheckBox>(dlg, id)->click();
    }
    pressOk(dlg);
    const QString expected = QString::fromLatin1(c.result);
    if (expected.isEmpty()) {
        // Rejected is also the value a QDialog holds before it is closed, so the recorded message
        // is what shows that OK was handled and refused.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown()[0].text, QStringLiteral("请选择日期"));
    } else {
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_strResult, expected);
        EXPECT_TRUE(messages.shown().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeekPickerTest,
    ::testing::Values(WeekCase{"", "", {1000, 1002}, "2,4,"},            // Monday, Wednesday
                      WeekCase{"", "", {1006, 1002}, "1,4,"},            // Sunday, Wednesday
                      WeekCase{"", "", {1000, 1006}, "1,2,"},            // Sunday first
                      WeekCase{"1,7,", "1005 1006 ", {}, "1,7,"},        // Sunday, Saturday
                      WeekCase{"3", "", {}, ""},                         // no trailing comma
                      WeekCase{"2,4,", "1000 1002 ", {1000, 1002}, ""},  // all cleared
                      WeekCase{"", "", {}, ""}));

TEST_F(PickerTest, WeekBoxesRunMondayToSundayInOneRow) {
    CSelWeekDlg dlg(QString{});
    // Positions are compared below. Where a Qt layout places the boxes, they get their final
    // geometry only once the dialog is shown.
    dlg.show();
    const QStringList names = {u"周一"_qs, u"周二"_qs, u"周三"_qs, u"周四"_qs,
                               u"周五"_qs, u"周六"_qs, u"周日"_qs};
    // Starts below zero so that a first box at x = 0 still passes the comparison.
    int x = -1;
    for (int i = 0; i < 7; ++i) {
        QCheckBox* box = control<QCheckBox>(dlg, 1000 + i);
        EXPECT_EQ(box->text(), names[i]);
        EXPECT_GT(box->x(), x);
        EXPECT_EQ(box->y(), control<QCheckBox>(dlg, 1000)->y());
        x = box->x();
    }
    EXPECT_EQ(dlg.windowTitle(), u"每周"_qs);
}

// --- monthly --------------------------------------------------------------

TEST_F(PickerTest, MonthlyResultListsCheckedDaysInOrder) {
    CSelMonthlyDlg dlg(QString{}, false);
    EXPECT_EQ(control<QCheckBox>(dlg, 1001)->text(), u"01日"_qs);
    EXPECT_EQ(control<QCheckBox>(dlg, 1031)->text(), u"31日"_qs);
    // Ids are 1000 plus the day. They are clicked out of order so that "1,15,31," proves the
    // result is sorted by day.
    for (int id : {1031, 1001, 1015}) {
        control<QCheckBox>(dlg, id)->click();
    }
    pressOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strResult, u"1,15,31,"_qs);
    EXPECT_FALSE(dlg.m_bLunar);
}

// Radio button 1083 selects Gregorian and 1084 lunar. The switch to lunar drops the 31st for good:
// going back enables its box but does not check it again, while the 5th survives every switch and
// is all that remains in the result.
TEST_F(PickerTest, MonthlyLunarClearsAndDisablesDay31AndGregorianEnablesIt) {
    CSelMonthlyDlg dlg(u"5,31,"_qs, false);
    QCheckBox* day31 = control<QCheckBox>(dlg, 1031);
    EXPECT_EQ(checkedIds(dlg, 1001, 1031), u"1005 1031 "_qs);
    EXPECT_TRUE(control<QRadioButton>(dlg, 1083)->isChecked());

    control<QRadioButton>(dlg, 1084)->click();
    EXPECT_FALSE(day31->isChecked());
    EXPECT_FALSE(day31->isEnabled());

    control<QRadioButton>(dlg, 1083)->click();
    EXPECT_FALSE(day31->isChecked());
    EXPECT_TRUE(day31->isEnabled());

    control<QRadioButton>(dlg, 1084)->click();
    pressOk(dlg);
    EXPECT_EQ(dlg.m_strResult, u"5,"_qs);
    EXPECT_TRUE(dlg.m_bLunar);
}

TEST_F(PickerTest, MonthlyLunarInputOpensWithDay31EnabledAndEmptyChoiceIsRefused) {
    CSelMonthlyDlg dlg(QString{}, true);
    EXPECT_TRUE(control<QRadioButton>(dlg, 1084)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dlg, 1031)->isEnabled());
    pressOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, u"请选择日期"_qs);
}

// --- yearly ---------------------------------------------------------------

QStringList items(const QComboBox* combo) {
    // Entries are read in index order, so position 28 holds the 29th when the list starts at 1.
    QStringList list;
    for (int i = 0; i < combo->count(); ++i) {
        list << combo->itemText(i);
    }
    return list;
}

// In both lists the index is the value minus one. A day that the new month lacks falls back to the
// last entry, as 31 becomes 29 in February; a day that still exists stays selected. The dialog is
// given no year, and February offers 29 days.
TEST_F(PickerTest, YearlyDayListFollowsTheMonth) {
    CSelDayOfYearsDlg dlg(1, 31, false);
    QComboBox* month = control<QComboBox>(dlg, 1018);
    QComboBox* day = control<QComboBox>(dlg, 1019);
    EXPECT_EQ(month->currentText(), u"1"_qs);
    ASSERT_EQ(day->count(), 31);
    EXPECT_EQ(day->currentIndex(), 30);

    month->setCurrentIndex(1);  // February
    EXPECT_EQ(day->count(), 29);
    EXPECT_EQ(day->currentText(), u"29"_qs);

    month->setCurrentIndex(0);  // January: 30 and 31 come back, the 29th stays
    EXPECT_EQ(items(day).mid(28), (QStringList{u"29"_qs, u"30"_qs, u"31"_qs}));
    EXPECT_EQ(day->currentIndex(), 28);

    month->setCurrentIndex(3);  // April
    EXPECT_EQ(day->count(), 30);
    EXPECT_EQ(day->currentIndex(), 28);
    // The 10th exists in both months, so this checks that refilling the list does not move a
    // selection that is still valid.
    day->setCurrentIndex(9);
    month->setCurrentIndex(10);  // November keeps the 10th
    EXPECT_EQ(day->currentText(), u"10"_qs);
}

// February lists 29 days for a lunar date too, so a seed of 30 has no entry. The index is then -1,
// and the seed is not moved to the 29th as it would be on a change of month.
TEST_F(PickerTest, YearlySeedOutsideTheListsSelectsNothing) {
    CSelDayOfYearsDlg dlg(2, 30, true);
    EXPECT_TRUE(control<QRadioButton>(dlg, 1084)->isChecked());
    EXPECT_EQ(control<QComboBox>(dlg, 1019)->count(), 29);
    EXPECT_EQ(control<QComboBox>(dlg, 1019)->currentIndex(), -1);
}

struct YearCase {
    const char* month;  // typed texts
    const char* day;
    int expectedMonth;
    int expectedDay;
};

class YearPickerTest : public PickerTest, public ::testing::WithParamInterface<YearCase> {};

// The dialog opens on 5/1, so an expected value cannot simply be left over from opening, except
// where it matches. The lunar button is clicked after typing, which also shows that the switch
// leaves the typed texts alone.
TEST_P(YearPickerTest, TypedValuesAreClamped) {
    const YearCase& c = GetParam();
    CSelDayOfYearsDlg dlg(5, 1, false);
    control<QComboBox>(dlg, 1018)->setEditText(QString::fromUtf8(c.month));
    control<QComboBox>(dlg, 1019)->setEditText(QString::fromUtf8(c.day));
    control<QRadioButton>(dlg, 1084)->click();
    pressOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nMonth, c.expectedMonth);
    EXPECT_EQ(dlg.m_nDay, c.expectedDay);
    EXPECT_TRUE(dlg.m_bLunar);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// A month outside 1 to 12 becomes 12, whichever side it misses on: 13, -1 and "abc" all give 12. A
// day outside 1 to 31 becomes 30, not the nearest bound, so 0, 32 and "x" all give 30. A leading
// space and text after the number are ignored, as " 7月" gives 7.
INSTANTIATE_TEST_SUITE_P(Cases, YearPickerTest,
                         ::testing::Values(YearCase{"13", "5", 12, 5}, YearCase{"3", "0", 3, 30},
                                           YearCase{"2", "31", 2, 31},  // not checked
                                           YearCase{"abc", "x", 12, 30},
                                           YearCase{"-1", "32", 12, 30},
                                           YearCase{" 7月", "8日", 7, 8}));

// --- interval -------------------------------------------------------------

struct IntervalCase {
    const char* days;
    const char* hours;
    const char* minutes;
    int expectedDays;
    int expectedHours;
    int expectedMinutes;
};

class IntervalPickerTest : public PickerTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalPickerTest, PartsAreNormalised) {
    const IntervalCase& c = GetParam();
    // Opens with 30 minutes, so the case with empty minutes shows that a cleared field counts as 0
    // and does not fall back to the opening value.
    CSelIntervalDlg dlg(QString{}, 0, 0, 30);
    control<QComboBox>(dlg, 1018)->setEditText(QString::fromLatin1(c.days));
    control<QComboBox>(dlg, 1019)->setEditText(QString::fromLatin1(c.hours));
    control<QComboBox>(dlg, 1022)->setEditText(QString::fromLatin1(c.minutes));
    pressOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nDays, c.expectedDays);
    EXPECT_EQ(dlg.m_nHours, c.expectedHours);
    EXPECT_EQ(dlg.m_nMinutes, c.expectedMinutes);
}

// Minutes carry into hours first, then hours into days. For 0, 25, 90 the 90 minutes are 1 hour
// and 30 minutes, and the resulting 26 hours are 1 day and 2 hours. Division truncates toward
// zero, so -90 minutes become -1 hour and -30 minutes. Unreadable text counts as 0, and an
// interval of zero is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, IntervalPickerTest,
                         ::testing::Values(IntervalCase{"0", "25", "90", 1, 2, 30},
                                           IntervalCase{"1", "23", "60", 2, 0, 0},
                                           IntervalCase{"", "x", "", 0, 0, 0},
                                           IntervalCase{"0", "0", "-90", 0, -1, -30},
                                           IntervalCase{"365", "0", "1439", 365, 23, 59}));

TEST_F(PickerTest, IntervalOpensOnTheStoredStartAndReturnsItInTheSameForm) {
    // Set years away from the stored start, so a dialog that fell back to the current time would
    // fail the checks below.
    ManualClock clock(QDateTime(QDate(2030, 6, 1), QTime(12, 0)));
    CSelIntervalDlg dlg(u"2013-05-01 08:00:05"_qs, 1, 0, 30, nullptr, &clock);
    EXPECT_EQ(control<QDateEdit>(dlg, 1020)->date(), QDate(2013, 5, 1));
    EXPECT_EQ(control<QTimeEdit>(dlg, 1021)->time(), QTime(8, 0, 5));
    EXPECT_EQ(control<QComboBox>(dlg, 1018)->currentText(), u"1"_qs);
    EXPECT_EQ(control<QComboBox>(dlg, 1019)->currentText(), u"0"_qs);
    EXPECT_EQ(control<QComboBox>(dlg, 1022)->currentText(), u"30"_qs);
    // The lists are only suggestions: days offers ten entries, yet a typed 365 is accepted in the
    // cases above.
    EXPECT_EQ(control<QComboBox>(dlg, 1018)->count(), 10);
    EXPECT_EQ(control<QComboBox>(dlg, 1019)->count(), 24);

    // Only the time is changed, to a value with odd seconds, so the result shows that the date is
    // kept and the seconds are not cut off.
    control<QTimeEdit>(dlg, 1021)->setTime(QTime(23, 59, 58));
    pressOk(dlg);
    EXPECT_EQ(dlg.m_strStartText, u"2013-05-01 23:59:58"_qs);
    EXPECT_EQ(WallTime::fromText(dlg.m_strStartText).toText(), dlg.m_strStartText);
}

TEST_F(PickerTest, IntervalWithoutAReadableStartOpensOnNow) {
    ManualClock clock(QDateTime(QDate(2030, 6, 1), QTime(12, 34, 56)));
    // The last text has the right form but names a day that does not exist. It is treated like no
    // start at all and is not moved on to March.
    for (const QString& start : {QString{}, u"明天早上"_qs, u"2013-02-30 08:00:00"_qs}) {
        CSelIntervalDlg dlg(start, 0, 0, 30, nullptr, &clock);
        pressOk(dlg);
        EXPECT_EQ(dlg.m_strStartText, u"2030-06-01 12:34:56"_qs) << start.toStdString();
    }
}

// The editors run the pickers modally; the result is read after exec().
TEST_F(PickerTest, ModalRunEndsWithOkAndCancel) {
    CSelWeekDlg dlg(u"2,"_qs);
    // Queued before exec(), which blocks until the dialog closes; the zero timer fires once the
    // modal event loop runs. The dialog is the timer's context, so the press cannot reach a
    // destroyed dialog.
    QTimer::singleShot(0, &dlg, [&dlg] { pressOk(dlg); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strResult, u"2,"_qs);

    CSelDayOfYearsDlg yearly(3, 4, false);
    // The button with id 2 ends the dialog with Rejected.
    QTimer::singleShot(0, &yearly, [&yearly] { control<QPushButton>(yearly, 2)->click(); });
    EXPECT_EQ(yearly.exec(), QDialog::Rejected);
}

}  // namespace
