#pragma once

#include "alarmdesk/ui/editors/CTaskEditorDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class WakeScheduler;

// The editor of an alarm task: title with presets, recurrence, due date and
// time, reminder sound with preview, ring length and content.
class CAlarmAddDlg final : public CTaskEditorDlg {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAlarmAddDlg)

public:
    // `taskId` is ignored when adding.
    CAlarmAddDlg(Mode mode, int taskId, CClockManager& manager, QWidget* parent = nullptr);
    ~CAlarmAddDlg() override;

    // The ring lengths of list 1059, in order; the item data is `warm_sec`.
    static QList<std::pair<QString, int>> ringLengths();

    // Where "到时唤醒电脑" takes a new alarm's default from and says why
    // waking cannot work; without it the option is only stored.
    void setWakeScheduler(const WakeScheduler& wake);

protected:
    QString titleText() const override;
    QWidget* titleControl() const override;
    std::unique_ptr<CBaseClock> makeTask() const override;
    void LoadKindFields(const CBaseClock& task) override;
    void FillKindFields(TaskRequest& request) const override;

private:
    QComboBox* m_pTitle = nullptr;         // 1081
    QComboBox* m_pRing = nullptr;          // 1059
    QPlainTextEdit* m_pContent = nullptr;  // 1022
    QCheckBox* m_pWake = nullptr;
    QLabel* m_pWakeProblem = nullptr;
};
