/*
 * Sets up the shared task list page for alarms, with creation time as third column.
 */
#include "alarmdesk/ui/pages/CAlarmDlg.h"

#include "alarmdesk/engine/TaskCodes.h"

const CTaskListPage::Kind CAlarmDlg::kKind = {
    .clockType = TaskCodes::kAlarm,
    .addCaption = u"添加闹钟",
    .scheduleWidth = 225,
    .thirdCaption = u"创建时间",
    .thirdAlignment = Qt::AlignHCenter,
    .thirdWidth = 130,
    .programColumn = false,
};
