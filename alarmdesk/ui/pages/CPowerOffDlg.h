/*
 * Binds the shared task list page to power-off tasks by passing kKind to the base class, which
 * holds all the behaviour.
 */
#pragma once

#include "alarmdesk/ui/pages/CTaskListPage.h"

// The "定时关机" tab: shut-down, restart and log-off tasks.
class CPowerOffDlg final : public CTaskListPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPowerOffDlg)

public:
    static const Kind kKind;

    // `home` and `editors` may be null: the base class checks both before use.
    CPowerOffDlg(CClockManager& manager, CFirstPageDlg* home, TaskEditorOpener* editors,
                 QWidget* parent = nullptr)
        : CTaskListPage(kKind, manager, home, editors, parent) {}
};
