#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

#include "alarmdesk/service/TaskOperations.h"

namespace alarmdesk::cli {

using service::ImportOutcome;
using service::NoteListing;
using service::Outcome;
using service::TaskListing;

// Where a command is carried out: the running copy over D-Bus, or Clocks.db
// itself when no copy runs. Every answer says what went wrong in `Outcome`.
class TaskClient {
public:
    virtual ~TaskClient() = default;

    virtual Outcome add(const TaskFields::Fields& fields) = 0;
    virtual Outcome list(QList<TaskListing>* tasks) = 0;
    virtual Outcome show(int id, QMap<QString, QString>* fields) = 0;
    virtual Outcome remove(int id) = 0;
    virtual Outcome complete(int id) = 0;
    virtual Outcome postpone(int id, int minutes) = 0;
    virtual Outcome notes(QList<NoteListing>* notes) = 0;
    virtual Outcome exportCalendar(const QList<int>& ids, QByteArray* data) = 0;
    // Program and power-off items only when `allowPrograms`.
    virtual ImportOutcome importCalendar(const QByteArray& data, bool allowPrograms) = 0;
};

// The running copy's service when one owns the name on the session bus.
std::unique_ptr<TaskClient> connectToRunningCopy();
// Clocks.db in `folder`, opened only when a command needs it.
std::unique_ptr<TaskClient> openDataFolder(const QString& folder);

}  // namespace alarmdesk::cli
