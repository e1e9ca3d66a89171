#pragma once

#include <QString>
#include <array>

#include "shared/controls/ClxDialog.h"

class QCheckBox;

// The weekly picker: seven boxes, Monday to Sunday. Seeded with a day list of
// weekday codes (1 Sunday, 2 Monday ... 7 Saturday); after OK m_strResult holds
// the checked codes, Sunday first ("1,2,4,").
class CSelWeekDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelWeekDlg)

public:
    explicit CSelWeekDlg(const QString& strDays, QWidget* parent = nullptr);

    static QString emptyMessage();  // "请选择日期"

    // The box of a weekday code (1-7); its objectName is "id" + (1000..1006).
    QCheckBox* dayBox(int code) const;

    QString m_strResult;

    // OK: builds the result; with no box checked the user is told and the
    // dialog stays open.
    void accept() override;

private:
    std::array<QCheckBox*, 7> m_boxes{};  // Monday .. Sunday, as shown
};
