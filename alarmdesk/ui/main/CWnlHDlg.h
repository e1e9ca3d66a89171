#pragma once

#include <QDate>
#include <QTimer>

#include "shared/controls/ClxDialog.h"

class Clock;
class QLabel;
class MonthGrid;

namespace velmora::controls {
class CButtonEx;
}

// The perpetual calendar "万年历": one Gregorian month with the lunar day
// names, the selected day's lunar year and month in the header, month and
// year steps within 1901-2050 and a way back to today.
class CWnlHDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWnlHDlg)

public:
    // Today comes from `clock`, which must outlive the window.
    explicit CWnlHDlg(const Clock& clock, QWidget* parent = nullptr);
    ~CWnlHDlg() override;

    // Shows the month of `date` with `date` selected; a date outside the
    // range is moved to the nearest end.
    void ShowDate(const QDate& date);
    void StepMonths(int months);
    void ShowToday();

    QDate selectedDate() const { return m_selected; }
    MonthGrid* grid() const { return m_pGrid; }
    QLabel* monthLabel() const { return m_pMonth; }
    QLabel* lunarLabel() const { return m_pLunar; }
    velmora::controls::CButtonEx* prevYearButton() const { return m_pPrevYear; }
    velmora::controls::CButtonEx* prevMonthButton() const { return m_pPrevMonth; }
    velmora::controls::CButtonEx* nextMonthButton() const { return m_pNextMonth; }
    velmora::controls::CButtonEx* nextYearButton() const { return m_pNextYear; }
    velmora::controls::CButtonEx* todayButton() const { return m_pToday; }

private:
    QDate today() const;
    void refreshToday();
    void updateHeader();

    const Clock& m_clock;
    QDate m_selected;
    QTimer m_todayTimer;
    QLabel* m_pMonth;
    QLabel* m_pLunar;
    MonthGrid* m_pGrid;
    velmora::controls::CButtonEx* m_pPrevYear;
    velmora::controls::CButtonEx* m_pPrevMonth;
    velmora::controls::CButtonEx* m_pNextMonth;
    velmora::controls::CButtonEx* m_pNextYear;
    velmora::controls::CButtonEx* m_pToday;
};
