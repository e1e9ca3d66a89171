#include "alarmdesk/service/BusTypes.h"

#include <QDBusMetaType>

namespace alarmdesk::service {

void registerBusTypes() {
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
