#pragma once

#include <QString>

#include "shared/controls/ClxDialog.h"

class Clock;
class QComboBox;
class QDateEdit;
class QTimeEdit;

// The interval picker: a start moment and an interval of days, hours and
// minutes. Seeded with a start text "yyyy-MM-dd HH:mm:ss" (empty or unreadable:
// now) and the three parts; after OK m_strStartText is the start in that form
// and the parts are normalised (minutes below 60, hours below 24; 0 days 25
// hours 90 minutes become 1 day 2 hours 30 minutes). A total below one minute
// is not refused here: the editors refuse it when they save.
class CSelIntervalDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelIntervalDlg)

public:
    // `clock` gives "now" (the computer's clock when null).
    CSelIntervalDlg(const QString& strStartText, int nDays, int nHours, int nMinutes,
                    QWidget* parent = nullptr, const Clock* clock = nullptr);

    QDateEdit* dateEdit() const { return m_pDate; }         // id1020
    QTimeEdit* timeEdit() const { return m_pTime; }         // id1021
    QComboBox* daysCombo() const { return m_pDays; }        // id1018
    QComboBox* hoursCombo() const { return m_pHours; }      // id1019
    QComboBox* minutesCombo() const { return m_pMinutes; }  // id1022

    QString m_strStartText;
    int m_nDays;
    int m_nHours;
    int m_nMinutes;

    void accept() override;

private:
    QDateEdit* m_pDate = nullptr;
    QTimeEdit* m_pTime = nullptr;
    QComboBox* m_pDays = nullptr;
    QComboBox* m_pHours = nullptr;
    QComboBox* m_pMinutes = nullptr;
};
