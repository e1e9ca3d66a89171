/*
 * Wraps each recurrence dialog in a function that takes seed values and returns plain data, so
 * callers never handle the dialog itself. Every picker is a local object run through
 * execOwnedModal, and its result members are copied out before it is destroyed. Any outcome other
 * than Accepted gives an empty optional, which lets the caller keep its earlier values.
 */
#include "alarmdesk/ui/editors/RecurrencePickers.h"

#include "alarmdesk/ui/editors/CSelDayOfYearsDlg.h"
#include "alarmdesk/ui/editors/CSelIntervalDlg.h"
#include "alarmdesk/ui/editors/CSelMonthlyDlg.h"
#include "alarmdesk/ui/editors/CSelWeekDlg.h"
#include "shared/controls/OwnedModal.h"

using velmora::controls::execOwnedModal;

namespace RecurrencePickers {

std::optional<QString> weekly(QWidget* parent, const QString& days) {
    CSelWeekDlg picker(days, parent);
    if (execOwnedModal(picker) != QDialog::Accepted) {
        return std::nullopt;
    }
    return picker.m_strResult;
}

std::optional<Monthly> monthly(QWidget* parent, const Monthly& seed) {
    CSelMonthlyDlg picker(seed.days, seed.lunar, parent);
    if (execOwnedModal(picker) != QDialog::Accepted) {
        return std::nullopt;
    }
    return Monthly{picker.m_strResult, picker.m_bLunar};
}

std::optional<Yearly> yearly(QWidget* parent, const Yearly& seed) {
    CSelDayOfYearsDlg picker(seed.month, seed.day, seed.lunar, parent);
    if (execOwnedModal(picker) != QDialog::Accepted) {
        return std::nullopt;
    }
    return Yearly{picker.m_nMonth, picker.m_nDay, picker.m_bLunar};
}

std::optional<Interval> interval(QWidget* parent, const Interval& seed, const Clock& clock) {
    CSelIntervalDlg picker(seed.startText, seed.days, seed.hours, seed.minutes, parent, &clock);
    if (execOwnedModal(picker) != QDialog::Accepted) {
        return std::nullopt;
    }
    // The values are matched to Interval's fields by position; swapping two of the three numbers
    // would still compile.
    return Interval{picker.m_strStartText, picker.m_nDays, picker.m_nHours, picker.m_nMinutes};
}

}  // namespace RecurrencePickers
