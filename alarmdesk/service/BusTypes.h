#pragma once

#include <QDBusArgument>
#include <QMap>
#include <QMetaType>
#include <QString>

#include "alarmdesk/service/TaskOperations.h"

// How the service's structures travel on the bus: a task of ListTasks is
// (issss), a note of ListNotes (iss), a task's fields a{ss}.
namespace alarmdesk::service {

using StringMap = QMap<QString, QString>;

// Makes the types known to Qt's D-Bus marshalling, and Qt's own error and
// message types known to its signals; once per process, before the first call.
void registerBusTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const TaskListing& task);
const QDBusArgument& operator>>(const QDBusArgument& argument, TaskListing& task);
QDBusArgument& operator<<(QDBusArgument& argument, const NoteListing& note);
const QDBusArgument& operator>>(const QDBusArgument& argument, NoteListing& note);

// The well-known name, object path and interface of the running program.
inline const QString kBusName = QStringLiteral("org.velmora.alarmdesk");
inline const QString kObjectPath = QStringLiteral("/org/velmora/alarmdesk");
inline const QString kInterface = QStringLiteral("org.velmora.alarmdesk");
// Error names; the message is the text the user is shown.
inline const QString kErrorRefused = QStringLiteral("org.velmora.alarmdesk.Error.Refused");
inline const QString kErrorNotFound = QStringLiteral("org.velmora.alarmdesk.Error.NotFound");
inline const QString kErrorFailed = QStringLiteral("org.velmora.alarmdesk.Error.Failed");

}  // namespace alarmdesk::service

Q_DECLARE_METATYPE(alarmdesk::service::TaskListing)
Q_DECLARE_METATYPE(alarmdesk::service::NoteListing)
