#pragma once

#include <QString>
#include <Qt>
#include <optional>
#include <vector>

class CBaseClock;
class CClockManager;
namespace velmora::controls {
class CListCtrlCn;
}

// What the task lists show of a task. The scheduler thread may complete and
// destroy a task at any moment, so the lists copy its texts while the task list
// is locked and fill their rows from the copies.
namespace taskrows {

struct TaskRow {
    int id = 0;
    int clockType = 0;
    QString name;
    QString kindAndName;  // "[闹钟]" ... immediately followed by the name
    QString schedule;     // "[一次]" ... immediately followed by the schedule text
    QString added;        // the creation moment, "yyyy-MM-dd HH:mm:ss"
    QString program;      // the file name of a program task's path
    bool ranOut = false;  // a countdown that has run out (postponed since or not)
};

TaskRow rowOf(const CBaseClock& task);
// The active task with this ID, if there is one.
std::optional<TaskRow> activeRow(const CClockManager& manager, int id);
// The active tasks of one kind (every kind for 0), in list order.
std::vector<TaskRow> activeRows(const CClockManager& manager, int clockType);

// The file name of a program path: the part after its last separator ("\" or
// "/"), the whole path when it has none.
QString programFileName(const QString& path);

// Inserts a column `width` pixels wide, or wider when its caption needs more
// room in the header (the sort mark included).
void insertColumn(velmora::controls::CListCtrlCn& list, int column, const QString& caption,
                  Qt::Alignment alignment, int width);

// The first row of `list` that carries `id`, or -1.
int findRow(const velmora::controls::CListCtrlCn& list, int id);

}  // namespace taskrows
