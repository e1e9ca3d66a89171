#pragma once

#include "alarmdesk/ui/editors/CTaskEditorDlg.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

// The editor of a task that shuts down, restarts or logs off at the due time:
// title, recurrence, due date and time, whether to warn a minute before (with
// the warning's sound) and what to do.
class CPowerOffAddDlg final : public CTaskEditorDlg {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPowerOffAddDlg)

public:
    // `taskId` is ignored when adding.
    CPowerOffAddDlg(Mode mode, int taskId, CClockManager& manager, QWidget* parent = nullptr);
    ~CPowerOffAddDlg() override;

protected:
    QString titleText() const override;
    QWidget* titleControl() const override;
    std::unique_ptr<CBaseClock> makeTask() const override;
    void LoadKindFields(const CBaseClock& task) override;
    void FillKindFields(TaskRequest& request) const override;
    bool yearlyPrefixOnLoad() const override { return false; }
    void OnAddMode() override;

private:
    void setWarning(bool warn);
    void checkAction(int powerOffType);

    QLineEdit* m_pTitle = nullptr;       // 1006
    QRadioButton* m_pWarn = nullptr;     // 1045
    QRadioButton* m_pNoWarn = nullptr;   // 1046
    QButtonGroup* m_pActions = nullptr;  // 1041-1043, ids = poffType 1-3
};
