/*
 * Stores a countdown's title and end moment through CountdownRecord, then gives the resulting
 * record to the manager's FileStoredRow. An end given as QDateTime must first pass readable(),
 * which turns it into a WallTime or tells the user and ends the attempt before the store is
 * touched. A DatabaseError raised while storing or filing is caught here and shown, so callers see
 * it only as an empty result.
 */
#include "alarmdesk/ui/editors/CountDownRows.h"

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/CountdownRecord.h"
#include "alarmdesk/engine/TaskRequest.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "shared/web/MessageBox.h"

using velmora::web::MessageBox;

namespace {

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
    return TaskRequest::countdownInvalidMessage();
}

std::optional<int> CountDownRows::Create(CClockManager& manager, QWidget* owner,
                                         const QString& title, const QDateTime& due) {
    WallTime moment;
    return readable(owner, due, moment) ? Create(manager, owner, title, moment) : std::nullopt;
}

std::optional<int> CountDownRows::Create(CClockManager& manager, QWidget* owner,
                                         const QString& title, const WallTime& due) {
    try {
        const RecordSet record =
            CountdownRecord::insert(manager.store(), title, due, manager.clock().wallNow());
        // FileStoredRow gets true for a new row here and false for a changed one in Update.
        const std::optional<int> id = manager.FileStoredRow(record, true);
        // Listeners are notified only once the row has an ID; an empty one goes back to the caller
        // without a message.
        if (id) {
            manager.notifyAdded(*id);
        }
        return id;
    } catch (const DatabaseError& error) {
        MessageBox::inform(owner, error.description());
        return std::nullopt;
    }
}

std::optional<int> CountDownRows::Update(CClockManager& manager, QWidget* owner, int id,
                                         const QString& title, const QDateTime& due) {
    WallTime moment;
    if (!readable(owner, due, moment)) {
        return std::nullopt;
    }
    try {
        const RecordSet record =
            CountdownRecord::update(manager.store(), id, title, moment, manager.clock().wallNow());
        // A row that has disappeared comes back as an empty record rather than an exception, so it
        // needs its own message and must not reach FileStoredRow.
        if (record.isEmpty()) {
            MessageBox::inform(owner, missingMessage());
            return std::nullopt;
        }
        return manager.FileStoredRow(record, false);
    } catch (const DatabaseError& error) {
        MessageBox::inform(owner, error.description());
        return std::nullopt;
    }
}
