/*
 * Puts the task operations on D-Bus: each slot passes its call to TaskOperations and turns a bad
 * Outcome into an error reply. Events travel the other way, as the constructor relays the
 * manager's signals to the bus signals of this object. Additions and deletions made through the
 * slots also raise a local signal for the window. The object answers calls once publish() has
 * registered both its path and its name.
 */
#include "alarmdesk/service/TaskService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

#include "alarmdesk/engine/CClockManager.h"

using alarmdesk::service::NoteListing;
using alarmdesk::service::Outcome;
using alarmdesk::service::StringMap;
using alarmdesk::service::TaskListing;

TaskService::TaskService(CClockManager& manager, QObject* parent)
    : QObject(parent), m_manager(manager), m_operations(manager) {
    // Done in the constructor so that the types are known before publish() exports slots that use
    // them.
    alarmdesk::service::registerBusTypes();
    connect(&m_manager, &CClockManager::taskDue, this, &TaskService::TaskDue);
    // The manager's signal carries a second number that the bus signal does not have, so a lambda
    // passes on the id alone. The same holds for taskPostponed below.
    connect(&m_manager, &CClockManager::taskCompleted, this,
            [this](int id, int) { emit TaskCompleted(id); });
    connect(&m_manager, &CClockManager::taskPostponed, this,
            [this](int id, int) { emit TaskPostponed(id); });
    connect(&m_manager, &CClockManager::taskAdded, this, &TaskService::TaskAdded);
    connect(&m_manager, &CClockManager::taskDeleted, this, &TaskService::TaskDeleted);
}

TaskService::~TaskService() = default;

bool TaskService::publish(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return false;
    }
    // A copy of a QDBusConnection refers to the same connection. It is needed because bus is const
    // and registering is not a const operation.
    QDBusConnection connection(bus);
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already there. The flags export just the members marked Q_SCRIPTABLE, which keeps
    // addedOverBus and deletedOverBus off the bus.
    if (!connection.registerObject(
            alarmdesk::service::kObjectPath, this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
        qWarning("D-Bus: the task service could not be exported");
        return false;
    }
    if (!connection.registerService(alarmdesk::service::kBusName)) {
        qWarning("D-Bus: the name %s is taken: %s", qUtf8Printable(alarmdesk::service::kBusName),
                 qUtf8Printable(connection.lastError().message()));
        // Takes back the first step, so a failed publish() leaves no object exported on the
        // connection.
        connection.unregisterObject(alarmdesk::service::kObjectPath);
        return false;
    }
    return true;
}

// Works only while a bus call is being served, since sendErrorReply answers the current message.
// Once an error is sent, Qt ignores the slot's return value and output parameters, so the 0 or
// empty list that callers return afterwards never reaches the client.
bool TaskService::replyError(const Outcome& outcome) {
    switch (outcome.code) {
        case Outcome::Code::Ok:
            return false;
        case Outcome::Code::Refused:
            sendErrorReply(alarmdesk::service::kErrorRefused, outcome.message);
            return true;
        case Outcome::Code::NotFound:
            sendErrorReply(alarmdesk::service::kErrorNotFound, outcome.message);
            return true;
        case Outcome::Code::Failed:
            sendErrorReply(alarmdesk::service::kErrorFailed, outcome.message);
            return true;
    }
    return false;
}

int TaskService::AddTask(const StringMap& task) {
    // Outside input: the dictionary's size is checked here, each field's
    // name, length and value by the request's reader.
    if (task.size() > kMaxFields) {
        replyError({Outcome::Code::Refused, QStringLiteral("字段太多"), 0});
        return 0;
    }
    const Outcome outcome = m_operations.add(task);
    if (replyError(outcome)) {
        return 0;
    }
    // Raised after the save succeeded, with the id the store gave the task, so the window can show
    // it.
    emit addedOverBus(outcome.id);
    return outcome.id;
}

QList<TaskListing> TaskService::ListTasks() {
    return m_operations.list();
}

StringMap TaskService::ShowTask(int id) {
    const StringMap fields = m_operations.show(id);
    // A found task has at least its id in the map, so an empty map can stand for a missing one.
    if (fields.isEmpty()) {
        replyError(
            {Outcome::Code::NotFound, alarmdesk::service::TaskOperations::missingMessage(id), 0});
    }
    return fields;
}

void TaskService::DeleteTask(int id) {
    // The window is told just when the task was really removed; a refused or failed deletion sends
    // the error reply alone.
    if (!replyError(m_operations.remove(id))) {
        emit deletedOverBus(id);
    }
}

void TaskService::CompleteTask(int id) {
    replyError(m_operations.complete(id));
}

void TaskService::PostponeTask(int id, int minutes) {
    replyError(m_operations.postpone(id, minutes));
}

QList<NoteListing> TaskService::ListNotes() {
    return m_operations.notes();
}

QByteArray TaskService::ExportCalendar(const QList<int>& ids) {
    // Limits the list before any work is done on it: 100000 ids pass, 100001 are refused.
    if (ids.size() > kMaxIds) {
        replyError({Outcome::Code::Refused, QStringLiteral("任务编号太多"), 0});
        return {};
    }
    QByteArray data;
    // The result needs no test, because after an error reply Qt drops whatever data is returned.
    replyError(m_operations.exportCalendar(ids, &data));
    return data;
}

QList<int> TaskService::ImportCalendar(const QByteArray& data, QStringList& skipped,
                                       QString& summary) {
    return ImportCalendarAllowing(data, false, skipped, summary);
}

QList<int> TaskService::ImportCalendarAllowing(const QByteArray& data, bool allowPrograms,
                                               QStringList& skipped, QString& summary) {
    const alarmdesk::service::ImportOutcome result =
        m_operations.importCalendar(data, allowPrograms);
    if (replyError(result.outcome)) {
        return {};
    }
    // Qt sends non-const reference parameters as extra output values after the return value, so a
    // client receives the ids, the skipped items and the summary in that order.
    skipped = result.skipped;
    summary = result.summary;
    // One signal for each filed task, the same as AddTask sends, so the window handles imported
    // and single tasks alike.
    for (int id : result.ids) {
        emit addedOverBus(id);
    }
    return result.ids;
}
