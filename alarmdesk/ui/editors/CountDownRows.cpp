#include "alarmdesk/ui/editors/CountDownRows.h"

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/StoredValue.h"
#include "shared/web/MessageBox.h"

using velmora::web::MessageBox;

namespace {

// Fills the current (or new) row and writes it; the ID of the filed task, or 0.
int write(CClockManager& manager, QWidget* owner, RecordSet& rs, bool added, const QString& title,
          const WallTime& due) {
    try {
        if (added) {
            rs.addNew();
        }
        rs.setValue(QStringLiteral("clock_name"), title);
        rs.setValue(QStringLiteral("clock_type"), int(TaskCodes::kCountDown));
        rs.setValue(QStringLiteral("round_type"), int(TaskCodes::kOnce));
        rs.setValue(QStringLiteral("start_time"), manager.clock().wallNow());
        rs.setValue(QStringLiteral("stop_date"), due);
        rs.update();
        const CBaseClock* task = added ? manager.AddFromRecord(rs) : manager.ReloadById(rs);
        return task ? task->id() : 0;
    } catch (const DatabaseError& error) {
        MessageBox::inform(owner, error.description());
        return 0;
    }
}

// Refuses what cannot be stored as a moment; true when `due` can be.
bool readable(QWidget* owner, const QDateTime& due, WallTime& out) {
    out = WallTime::fromDateTime(due);
    if (!out.isValid()) {
        MessageBox::inform(owner, CountDownRows::unreadableMessage());
        return false;
    }
    return true;
}

}  // namespace

QString CountDownRows::missingMessage() {
    return QStringLiteral("修改失败！记录不存在或已被删除！");
}

QString CountDownRows::unreadableMessage() {
    return QStringLiteral("指定时间无效，请重新选择!");
}

int CountDownRows::Create(CClockManager& manager, QWidget* owner, const QString& title,
                          const QDateTime& due) {
    WallTime moment;
    if (!readable(owner, due, moment)) {
        return 0;
    }
    RecordSet rs = manager.store().OpenNewClock();
    if (!rs.isOpen()) {
        MessageBox::inform(owner, manager.store().lastError());
        return 0;
    }
    return write(manager, owner, rs, true, title, moment);
}

int CountDownRows::Update(CClockManager& manager, QWidget* owner, int id, const QString& title,
                          const QDateTime& due) {
    WallTime moment;
    if (!readable(owner, due, moment)) {
        return 0;
    }
    RecordSet rs = manager.store().OpenClockById(id, ClockStore::Access::Updatable);
    if (!rs.isOpen()) {
        MessageBox::inform(owner, manager.store().lastError());
        return 0;
    }
    if (rs.isEmpty()) {
        MessageBox::inform(owner, missingMessage());
        return 0;
    }
    return write(manager, owner, rs, false, title, moment);
}
