#include "alarmdesk/ui/pages/TaskRows.h"

#include <QFontMetrics>
#include <mutex>

#include "alarmdesk/engine/CClockApp.h"
#include "alarmdesk/engine/CClockCountDown.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "shared/controls/CHeaderCtrlCn.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/SkinFonts.h"

namespace taskrows {

TaskRow rowOf(const CBaseClock& task) {
    TaskRow row;
    row.id = task.id();
    row.clockType = task.clockType();
    row.name = task.name();
    row.kindAndName = TaskCodes::clockTypeName(task.clockType()) + task.name();
    row.schedule = TaskCodes::roundTypeName(task.roundType()) + task.GetDescription();
    row.added = task.addDate().toText();
    if (const auto* app = dynamic_cast<const CClockApp*>(&task)) {
        row.program = programFileName(app->appPath());
    }
    if (const auto* countDown = dynamic_cast<const CClockCountDown*>(&task)) {
        row.ranOut = countDown->hasRunOut();
    }
    return row;
}

std::optional<TaskRow> activeRow(const CClockManager& manager, int id) {
    const std::lock_guard lock(manager.listMutex());
    if (const CBaseClock* task = manager.FindById(id)) {
        return rowOf(*task);
    }
    return std::nullopt;
}

std::vector<TaskRow> activeRows(const CClockManager& manager, int clockType) {
    const std::lock_guard lock(manager.listMutex());
    std::vector<TaskRow> rows;
    for (const CBaseClock* task : manager.ActiveTasks()) {
        if (clockType == 0 || task->clockType() == clockType) {
            rows.push_back(rowOf(*task));
        }
    }
    return rows;
}

QString programFileName(const QString& path) {
    // Paths written on Windows keep their backslashes; both separate folders.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1);
}

void insertColumn(velmora::controls::CListCtrlCn& list, int column, const QString& caption,
                  Qt::Alignment alignment, int width) {
    list.InsertColumn(column, caption, alignment, width);
    // The header draws its captions in the 19-pixel sans face, inset by a
    // quarter of its height on the left and four quarters on the right while
    // the column carries the sort mark. Its height is known once it has a
    // section.
    const QFontMetrics fm(velmora::controls::cjkSansFont(19));
    const int needed =
        fm.horizontalAdvance(caption) + list.header()->sizeHint().height() * 5 / 4 + 2;
    if (needed > width) {
        list.header()->resizeSection(column, needed);
    }
}

int findRow(const velmora::controls::CListCtrlCn& list, int id) {
    const int count = list.GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (list.GetItemData(row)->dwUserData == quintptr(id)) {
            return row;
        }
    }
    return -1;
}

}  // namespace taskrows
