#pragma once

#include "alarmdesk/ui/pages/CTaskListPage.h"

// The "执行程序" tab: program tasks, with the file each one starts.
class CAppDlg final : public CTaskListPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAppDlg)

public:
    static const Kind kKind;

    CAppDlg(CClockManager& manager, CFirstPageDlg* home, TaskEditorOpener* editors,
            QWidget* parent = nullptr)
        : CTaskListPage(kKind, manager, home, editors, parent) {}
};
