#pragma once

#include "alarmdesk/ui/editors/CTaskEditorDlg.h"

class QLineEdit;
class QPushButton;

// The editor of a task that opens a program (or any file) at the due time:
// title, recurrence, due date and time, and the path to open.
class CAppAddDlg final : public CTaskEditorDlg {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAppAddDlg)

public:
    // `taskId` is ignored when adding.
    CAppAddDlg(Mode mode, int taskId, CClockManager& manager, QWidget* parent = nullptr);
    ~CAppAddDlg() override;

protected:
    QString titleText() const override;
    QWidget* titleControl() const override;
    std::unique_ptr<CBaseClock> makeTask() const override;
    void LoadKindFields(const CBaseClock& task) override;
    QWidget* programControl() const override;
    void FillKindFields(TaskRequest& request) const override;
    bool yearlyPrefixOnLoad() const override { return false; }

private:
    void OnBrowse();

    QLineEdit* m_pTitle = nullptr;     // 1006
    QLineEdit* m_pPath = nullptr;      // 1023
    QPushButton* m_pBrowse = nullptr;  // 1024
};
