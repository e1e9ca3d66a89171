/*
 * Sets up the shared task list page for program tasks, with the program column on.
 */
#include "alarmdesk/ui/pages/CAppDlg.h"

#include "alarmdesk/engine/TaskCodes.h"

const CTaskListPage::Kind CAppDlg::kKind = {
    .clockType = TaskCodes::kProgram,
    .addCaption = u"新建",
    .scheduleWidth = 225,
    .thirdCaption = u"目标程序",
    .thirdAlignment = Qt::AlignLeft,
    .thirdWidth = 130,
    .programColumn = true,
};
