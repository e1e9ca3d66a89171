#pragma once

#include "alarmdesk/ui/pages/CTaskListPage.h"

// The "闹钟" tab: alarms, with their creation moments.
class CAlarmDlg final : public CTaskListPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAlarmDlg)

public:
    static const Kind kKind;

    CAlarmDlg(CClockManager& manager, CFirstPageDlg* home, TaskEditorOpener* editors,
              QWidget* parent = nullptr)
        : CTaskListPage(kKind, manager, home, editors, parent) {}
};
