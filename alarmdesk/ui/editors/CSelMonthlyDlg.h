#pragma once

#include <QString>
#include <array>

#include "shared/controls/ClxDialog.h"

class QCheckBox;
class QRadioButton;

// The monthly picker: boxes for days 1 to 31 and the calendar choice. Seeded
// with a day list and the lunar flag; after OK m_strResult holds the checked
// days in order ("1,15,31,") and m_bLunar the calendar. The lunar calendar
// has no day 31: choosing it clears and disables that box.
class CSelMonthlyDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelMonthlyDlg)

public:
    CSelMonthlyDlg(const QString& strDays, bool bLunar, QWidget* parent = nullptr);

    // The box of day 1-31; its objectName is "id" + (1000 + day).
    QCheckBox* dayBox(int day) const;
    QRadioButton* gregorianRadio() const { return m_pGregorian; }
    QRadioButton* lunarRadio() const { return m_pLunar; }

    QString m_strResult;
    bool m_bLunar = false;

    // OK: builds the result; with no box checked the user is told and the
    // dialog stays open.
    void accept() override;

private:
    void OnCalendarClicked(bool lunar);

    std::array<QCheckBox*, 31> m_boxes{};
    QRadioButton* m_pGregorian = nullptr;
    QRadioButton* m_pLunar = nullptr;
};
