#include "alarmdesk/service/BusTypes.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace alarmdesk::service {

void registerBusTypes() {
    // The bus thread reports every error reply through a queued signal that
    // carries these two types; registered lazily, they could race the first
    // refusal and print Qt's warnings on standard error.
    qRegisterMetaType<QDBusError>();
    qRegisterMetaType<QDBusMessage>();
    qDBusRegisterMetaType<TaskListing>();
    qDBusRegisterMetaType<QList<TaskListing>>();
    qDBusRegisterMetaType<NoteListing>();
    qDBusRegisterMetaType<QList<NoteListing>>();
    qDBusRegisterMetaType<StringMap>();
}

QDBusArgument& operator<<(QDBusArgument& argument, const TaskListing& task) {
    argument.beginStructure();
    argument << task.id << task.kind << task.title << task.schedule << task.next;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TaskListing& task) {
    argument.beginStructure();
    argument >> task.id >> task.kind >> task.title >> task.schedule >> task.next;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const NoteListing& note) {
    argument.beginStructure();
    argument << note.id << note.content << note.edited;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NoteListing& note) {
    argument.beginStructure();
    argument >> note.id >> note.content >> note.edited;
    argument.endStructure();
    return argument;
}

}  // namespace alarmdesk::service
