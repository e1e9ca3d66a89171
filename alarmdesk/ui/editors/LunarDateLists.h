#pragma once

#include <QDate>
#include <optional>

#include "alarmdesk/calendar/CCalendar.h"

class QComboBox;

// The three drop-down lists of a one-time task's lunar date (year 1087, month
// 1088, day 1089). Each entry carries its number as item data; the day list
// holds 29 or 30 entries to match the selected month. The lists start empty
// and are filled once (Fill), after the editor has opened.
class LunarDateLists final {
public:
    static constexpr int kYearsBefore = 1;
    static constexpr int kYearsAfter = 13;

    LunarDateLists(QComboBox* year, QComboBox* month, QComboBox* day);

    // Years around `currentYear`, the twelve month names, the thirty day names.
    void Fill(int currentYear);
    bool isFilled() const;

    // The selected lunar date; empty when a list has no selection.
    std::optional<LunarDate> selected() const;
    // The Gregorian day of the selection; empty without a full selection or
    // when that lunar day does not exist (day 30 of a 29-day month).
    std::optional<QDate> selectedSolar() const;
    // Selects the lunar date of `date` (after fitting the day list to its
    // month); a list without an entry for a part keeps its selection.
    void SelectSolar(const QDate& date);
    // Appends 三十 for a 30-day month, removes it for a 29-day one (moving a
    // selection on it to 廿九).
    void AdjustLunarDays(int lunarYear, int lunarMonth);
    // AdjustLunarDays for the selected year and month.
    void OnMonthChanged();

private:
    static void selectData(QComboBox* list, int value);

    QComboBox* m_pYear;
    QComboBox* m_pMonth;
    QComboBox* m_pDay;
};
