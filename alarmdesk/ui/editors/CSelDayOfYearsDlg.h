#pragma once

#include "shared/controls/ClxDialog.h"

class QComboBox;
class QRadioButton;

// The yearly picker: a month, a day and the calendar. The day list follows the
// chosen month (29 days for February, 30 for April, June, September and
// November, else 31, on both calendars). After OK m_nMonth is 1-12 (a typed
// value outside becomes 12), m_nDay 1-31 (outside becomes 30, not checked
// against the month) and m_bLunar the calendar.
class CSelDayOfYearsDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelDayOfYearsDlg)

public:
    CSelDayOfYearsDlg(int nMonth, int nDay, bool bLunar, QWidget* parent = nullptr);

    static int daysOfMonth(int month);

    QComboBox* monthCombo() const { return m_pMonth; }  // id1018
    QComboBox* dayCombo() const { return m_pDay; }      // id1019
    QRadioButton* gregorianRadio() const { return m_pGregorian; }
    QRadioButton* lunarRadio() const { return m_pLunar; }

    int m_nMonth;
    int m_nDay;
    bool m_bLunar;

    void accept() override;

private:
    // The month list's selection changed: the day list gets that month's days.
    void OnMonthChanged();

    QComboBox* m_pMonth = nullptr;
    QComboBox* m_pDay = nullptr;
    QRadioButton* m_pGregorian = nullptr;
    QRadioButton* m_pLunar = nullptr;
};
