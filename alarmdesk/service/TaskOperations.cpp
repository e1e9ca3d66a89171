/*
 * Carries out the task and note commands on a CClockManager and turns the results into plain
 * listings, maps and Outcome values. Commands that change tasks go through the manager or a
 * TaskRequest, while details and notes are read straight from the store's record sets. Live data
 * such as the next due moment comes from the manager's task objects, which are read under its list
 * mutex. Expected problems come back as an Outcome or an empty result, and the two readers of
 * stored rows catch DatabaseError themselves.
 */
#include "alarmdesk/service/TaskOperations.h"

#include <mutex>

#include "alarmdesk/engine/CClockAlarm.h"
#include "alarmdesk/engine/CClockApp.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/CClockPowerOff.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/NextDue.h"
#include "alarmdesk/ical/TaskCalendar.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

namespace alarmdesk::service {

namespace {

Outcome refused(const QString& text) {
    return {Outcome::Code::Refused, text, 0};
}

// Builds the listing shared by list() and show(). Both callers hold the manager's list mutex
// around it, since it reads a live task object. The schedule is two joined parts, for example
// "[每天]" and "08:00:00"; next stays empty when nextDueOf finds no further moment.
TaskListing listingOf(const CBaseClock& task, const WallTime& now) {
    TaskListing listing;
    listing.id = task.id();
    listing.kind = TaskFields::kindKeyword(task.clockType());
    listing.title = task.name();
    listing.schedule = TaskCodes::roundTypeName(task.roundType()) + task.GetDescription();
    if (const std::optional<WallTime> next = nextDueOf(task, now)) {
        listing.next = next->toText();
    }
    return listing;
}

QString text(const RecordSet& record, const char* column) {
    return StoredValue::toText(record.value(QString::fromLatin1(column)));
}

}  // namespace

QString TaskOperations::missingMessage(int id) {
    return QStringLiteral("任务 %1 不存在或已删除").arg(id);
}

// Works in three stages, each with its own way to fail: reading the fields and checking the
// request give Refused, saving gives Failed. Nothing is saved until the first two have passed.
Outcome TaskOperations::add(const TaskFields::Fields& fields) {
    // One moment serves both parse() and check(), so a task due about now cannot be read against
    // one second and judged against the next.
    const WallTime now = m_manager.clock().wallNow();
    const TaskFields::Parsed parsed = TaskFields::parse(fields, now);
    if (!parsed.request) {
        return refused(parsed.error);
    }
    if (const std::optional<TaskRequest::Refusal> refusal = parsed.request->check(now)) {
        return refused(refusal->text);
    }
    const TaskRequest::Saved saved = parsed.request->save(m_manager, TaskRequest::Mode::Add);
    if (!saved.id) {
        return {Outcome::Code::Failed, saved.error, 0};
    }
    return {Outcome::Code::Ok, {}, *saved.id};
}

QList<TaskListing> TaskOperations::list() const {
    const WallTime now = m_manager.clock().wallNow();
    // Held for the whole loop because ActiveTasks() hands out pointers to the manager's own tasks.
    // The listings are copies, so the caller can use them after the lock is gone.
    const std::lock_guard lock(m_manager.listMutex());
    QList<TaskListing> tasks;
    for (const CBaseClock* task : m_manager.ActiveTasks()) {
        tasks.append(listingOf(*task, now));
    }
    return tasks;
}

// Fills the map in two steps: the stored row gives the fields, then the manager's task object, if
// there is one, adds schedule and next. A finished task that the manager no longer holds therefore
// lacks those two keys. An id without a row gives an empty map, which callers take as "no such
// task".
QMap<QString, QString> TaskOperations::show(int id) {
    QMap<QString, QString> fields;
    RecordSet record = m_manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
    if (!record.isOpen() || record.isEmpty()) {
        return fields;
    }
    try {
        const int kind = StoredValue::toInt32(record.value(QStringLiteral("clock_type")));
        const int repeat = StoredValue::toInt32(record.value(QStringLiteral("round_type")));
        const bool lunar = StoredValue::toInt32(record.value(QStringLiteral("bCalendarType"))) != 0;
        fields[QStringLiteral("id")] = QString::number(id);
        fields[QStringLiteral("kind")] = TaskFields::kindKeyword(kind);
        fields[QStringLiteral("title")] = text(record, "clock_name");
        fields[QStringLiteral("repeat")] = TaskFields::repeatKeyword(repeat);
        fields[QStringLiteral("calendar")] =
            lunar ? QStringLiteral("lunar") : QStringLiteral("gregorian");
        fields[QStringLiteral("state")] =
            StoredValue::toInt32(record.value(QStringLiteral("state"))) == TaskCodes::kPending
                ? QStringLiteral("active")
                : QStringLiteral("done");
        fields[QStringLiteral("added")] =
            StoredValue::toWallTime(record.value(QStringLiteral("addDate"))).toText();
        // Adds the keys that belong to the kind. A kind without a case here, such as a countdown,
        // keeps just the common fields set above.
        switch (kind) {
            case TaskCodes::kAlarm:
                fields[QStringLiteral("content")] = text(record, "clock_content");
                fields[QStringLiteral("sound")] = text(record, "warm_voice");
                fields[QStringLiteral("ring")] =
                    QString::number(StoredValue::toInt32(record.value(QStringLiteral("warm_sec"))));
                break;
            case TaskCodes::kProgram:
                fields[QStringLiteral("program")] = text(record, "appPath");
                break;
            case TaskCodes::kPowerOff: {
                fields[QStringLiteral("sound")] = text(record, "warm_voice");
                fields[QStringLiteral("warn")] =
                    StoredValue::toInt32(record.value(QStringLiteral("bringForwardWarm"))) != 0
                        ? QStringLiteral("yes")
                        : QStringLiteral("no");
                // The position in the list is the stored poffType: 1 gives "shutdown", 2 "restart"
                // and 3 "logoff". The empty entry at 0 keeps the numbers aligned, and value()
                // returns an empty string for a number outside the list instead of failing.
                static const QStringList actions = {QString(), QStringLiteral("shutdown"),
                                                    QStringLiteral("restart"),
                                                    QStringLiteral("logoff")};
                fields[QStringLiteral("action")] =
                    actions.value(StoredValue::toInt32(record.value(QStringLiteral("poffType"))));
                break;
            }
            default:
                break;
        }
    } catch (const DatabaseError& error) {
        // A stored value that cannot be converted discards the fields gathered so far, so the
        // caller never gets half a task.
        qWarning("show %d: %s", id, qUtf8Printable(error.description()));
        return {};
    }
    record.close();
    // The schedule and next due moment of an active task, as the lists show them.
    const WallTime now = m_manager.clock().wallNow();
    // Taken after the record set is closed and kept until the listing is built, because the
    // pointer from FindById belongs to the manager.
    const std::lock_guard lock(m_manager.listMutex());
    if (const CBaseClock* task = m_manager.FindById(id)) {
        const TaskListing listing = listingOf(*task, now);
        fields[QStringLiteral("schedule")] = listing.schedule;
        fields[QStringLiteral("next")] = listing.next;
    }
    return fields;
}

Outcome TaskOperations::remove(int id) {
    // Looks the row up first so that an unknown id is answered with NotFound; a false from
    // DeleteTask can then be reported as Failed with the store's error. The record set is closed
    // before the deletion starts.
    RecordSet record = m_manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
    const bool exists = record.isOpen() && !record.isEmpty();
    record.close();
    if (!exists) {
        return {Outcome::Code::NotFound, missingMessage(id), 0};
    }
    if (!m_manager.DeleteTask(id)) {
        return {Outcome::Code::Failed,
                QStringLiteral("删除失败！错误原因：") + m_manager.store().lastError(), 0};
    }
    return {};
}

Outcome TaskOperations::complete(int id) {
    if (!m_manager.CompleteById(id)) {
        return {Outcome::Code::NotFound, missingMessage(id), 0};
    }
    return {};
}

Outcome TaskOperations::postpone(int id, int minutes) {
    // Both ends are allowed: 1 and 525600 minutes (365 × 24 × 60) pass, 0 and 525601 are refused
    // before the manager is asked.
    if (minutes < 1 || minutes > kMaxPostponeMinutes) {
        return refused(QStringLiteral("延时的分钟数应在 1 到 %1 之间：%2")
                           .arg(kMaxPostponeMinutes)
                           .arg(minutes));
    }
    if (!m_manager.DelayById(id, minutes)) {
        return {Outcome::Code::NotFound, QStringLiteral("任务不存在或已删除，无法延时！"), 0};
    }
    return {};
}

QList<NoteListing> TaskOperations::notes() {
    QList<NoteListing> notes;
    try {
        for (RecordSet rs = m_manager.store().OpenNotes(); rs.isOpen() && !rs.atEnd();
             rs.moveNext()) {
            notes.append(
                {StoredValue::toInt32(rs.value(QStringLiteral("ID"))), text(rs, "content"),
                 StoredValue::toWallTime(rs.value(QStringLiteral("lastEditDate"))).toText()});
        }
    } catch (const DatabaseError& error) {
        // Reading stops at the first value that cannot be converted; the notes collected before it
        // are still returned.
        qWarning("notes: %s", qUtf8Printable(error.description()));
    }
    return notes;
}

Outcome TaskOperations::exportCalendar(const QList<int>& ids, QByteArray* data) {
    QString error;
    if (!velmora::ical::exportTasks(m_manager.store(), ids, data, &error)) {
        return {Outcome::Code::Failed, error, 0};
    }
    return {};
}

ImportOutcome TaskOperations::importCalendar(const QByteArray& data, bool allowPrograms) {
    ImportOutcome result;
    // Checked before the calendar is parsed, so oversized data costs no parsing. Data of exactly
    // the maximum size is still accepted.
    if (data.size() > velmora::ical::kMaxCalendarBytes) {
        result.outcome = refused(
            QStringLiteral("日历文件太大（最多 %1 字节）").arg(velmora::ical::kMaxCalendarBytes));
        return result;
    }
    velmora::ical::ImportOptions options;
    options.allowPrograms = allowPrograms;
    const velmora::ical::ImportReport report =
        velmora::ical::importTasks(m_manager.store(), data, options, m_manager.clock());
    if (!report.ok) {
        result.outcome = {Outcome::Code::Failed, report.error, 0};
        return result;
    }
    // The new rows join the running tasks as an editor's save does.
    QString fileError;
    // importTasks has written rows to the store, but the manager does not run them until they are
    // filed here. The ids returned are the ones FileStoredTasks reports, and a filing error goes
    // to the log while the outcome stays Ok.
    result.ids = m_manager.FileStoredTasks(report.importedIds, &fileError);
    if (!fileError.isEmpty()) {
        qWarning("import: %s", qUtf8Printable(fileError));
    }
    result.skipped = report.skipped;
    result.summary = report.summaryText();
    return result;
}

}  // namespace alarmdesk::service
