/*
 * Describes the power-off list for the shared task page; with programColumn false, its third
 * column shows the creation time.
 */
#include "alarmdesk/ui/pages/CPowerOffDlg.h"

#include "alarmdesk/engine/TaskCodes.h"

const CTaskListPage::Kind CPowerOffDlg::kKind = {
    .clockType = TaskCodes::kPowerOff,
    .addCaption = u"添加关机",
    .scheduleWidth = 230,
    .thirdCaption = u"创建时间",
    .thirdAlignment = Qt::AlignHCenter,
    .thirdWidth = 125,
    .programColumn = false,
};
