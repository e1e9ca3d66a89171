#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "shared/controls/ClxDialog.h"

class CClockManager;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

// Asks for the title and the end moment of a countdown. Without m_nTaskID it
// adds one; otherwise the active countdown with that ID (any 32-bit value,
// legacy rows' 0 and negative ones too) is shown for a change.
// After OK the caller reads m_strTitle and m_dtDue (never before now, whole
// seconds) and stores them (CountDownRows); the dialog writes nothing.
class CCountDownAddDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCountDownAddDlg)

public:
    CCountDownAddDlg(std::optional<int> nTaskID, CClockManager& manager, QWidget* parent = nullptr);

    static QString expiredMessage();   // "过期任务，无法修改！"
    static QString noTitleMessage();   // "请输入标题!"
    static QString tooEarlyMessage();  // "时间不能早于当前!"

    QLineEdit* titleEdit() const { return m_pTitle; }  // id1006
    QDateEdit* dateEdit() const { return m_pDate; }    // id1015
    QTimeEdit* timeEdit() const { return m_pTime; }    // id1013

    std::optional<int> m_nTaskID;
    QString m_strTitle;
    QDateTime m_dtDue;

    void accept() override;

private:
    void showMoment(const QDateTime& moment);

    CClockManager& m_manager;
    QLineEdit* m_pTitle = nullptr;
    QDateEdit* m_pDate = nullptr;
    QTimeEdit* m_pTime = nullptr;
};
