/*
 * Keeps three combo boxes in step as one lunar date and converts it to and from a Gregorian day
 * through CCalendar. Fill must run before a date can be selected or read. Selections are read and
 * set by item data, while the day list is trimmed and extended by position, which works because
 * day n sits at index n - 1. The combo boxes belong to the caller and have to outlive this object.
 */
#include "alarmdesk/ui/editors/LunarDateLists.h"

#include <QComboBox>

LunarDateLists::LunarDateLists(QComboBox* year, QComboBox* month, QComboBox* day)
    : m_pYear(year), m_pMonth(month), m_pDay(day) {}

void LunarDateLists::Fill(int currentYear) {
    m_pYear->clear();
    // Both ends are included: for 2024 the list runs from 2023 to 2037, 15 entries. The year
    // before is needed for January days that still fall in the previous lunar year.
    for (int year = currentYear - kYearsBefore; year <= currentYear + kYearsAfter; ++year) {
        m_pYear->addItem(QString::number(year), year);
    }
    m_pMonth->clear();
    const QStringList& months = CCalendar::lunarMonthNames();
    for (int i = 0; i < months.size(); ++i) {
        m_pMonth->addItem(months.at(i), i + 1);
    }
    m_pDay->clear();
    const QStringList& days = CCalendar::lunarDayNames();
    for (int i = 0; i < days.size(); ++i) {
        m_pDay->addItem(days.at(i), i + 1);
    }
    // Filled lists start without a selection, as the editor's lists do.
    for (QComboBox* list : {m_pYear, m_pMonth, m_pDay}) {
        list->setCurrentIndex(-1);
    }
}

bool LunarDateLists::isFilled() const {
    return m_pYear->count() > 0;
}

std::optional<LunarDate> LunarDateLists::selected() const {
    if (m_pYear->currentIndex() < 0 || m_pMonth->currentIndex() < 0 || m_pDay->currentIndex() < 0) {
        return std::nullopt;
    }
    LunarDate date;
    date.year = static_cast<std::uint16_t>(m_pYear->currentData().toInt());
    date.month = static_cast<std::uint16_t>(m_pMonth->currentData().toInt());
    date.day = static_cast<std::uint16_t>(m_pDay->currentData().toInt());
    return date;
}

std::optional<QDate> LunarDateLists::selectedSolar() const {
    const std::optional<LunarDate> lunar = selected();
    if (!lunar) {
        return std::nullopt;
    }
    SolarDate solar;
    // A full selection can still name a day the calendar lacks, so anything but Found gives an
    // empty result.
    if (CCalendar::LunarToSolar(lunar->year, lunar->month, lunar->day, solar) !=
        LunarToSolarResult::Found) {
        return std::nullopt;
    }
    return QDate(solar.year, solar.month, solar.day);
}

void LunarDateLists::SelectSolar(const QDate& date) {
    LunarDate lunar;
    // Validity is tested first, so the parts of an invalid date are never cast and converted.
    if (!date.isValid() ||
        !CCalendar::SolarToLunar(static_cast<std::uint16_t>(date.year()),
                                 static_cast<std::uint16_t>(date.month()),
                                 static_cast<std::uint16_t>(date.day()), lunar)) {
        return;
    }
    // The day list must be fitted before selecting: with 29 entries, a search for day 30 would
    // find nothing and leave the old day selected.
    AdjustLunarDays(lunar.year, lunar.month);
    selectData(m_pYear, lunar.year);
    selectData(m_pMonth, lunar.month);
    selectData(m_pDay, lunar.day);
}

void LunarDateLists::AdjustLunarDays(int lunarYear, int lunarMonth) {
    // Only the low 16 bits of the result are used as the day count.
    const int days = static_cast<int>(CCalendar::LunarMonthDays(lunarYear, lunarMonth) & 0xFFFF);
    // Both branches also check the present length, so repeated calls change nothing more, and an
    // unfilled list with 0 entries is left alone.
    if (days == 30 && m_pDay->count() == 29) {
        m_pDay->addItem(CCalendar::DayName(30), 30);
    } else if (days == 29 && m_pDay->count() == 30) {
        // Index 29 is day 30 and index 28 is day 29; the selection moves before its entry is
        // removed.
        if (m_pDay->currentIndex() == 29) {
            m_pDay->setCurrentIndex(28);
        }
        m_pDay->removeItem(29);
    }
}

void LunarDateLists::OnMonthChanged() {
    if (m_pYear->currentIndex() < 0 || m_pMonth->currentIndex() < 0) {
        return;
    }
    AdjustLunarDays(m_pYear->currentData().toInt(), m_pMonth->currentData().toInt());
}

void LunarDateLists::selectData(QComboBox* list, int value) {
    const int index = list->findData(value);
    if (index >= 0) {
        list->setCurrentIndex(index);
    }
}
