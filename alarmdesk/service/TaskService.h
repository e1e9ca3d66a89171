#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>

#include "alarmdesk/service/BusTypes.h"
#include "alarmdesk/service/TaskOperations.h"

class CClockManager;

// The running program's D-Bus service: org.velmora.alarmdesk at
// /org/velmora/alarmdesk on the session bus (interface in
// org.velmora.alarmdesk.xml beside this file). Every method is a
// TaskOperations command; refusals come back as D-Bus errors whose message is
// the editors' text. Lives on the UI thread, where the bus delivers its calls.
class TaskService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.alarmdesk")
    Q_DISABLE_COPY_MOVE(TaskService)

public:
    // Most fields an AddTask dictionary may hold, most IDs an export may name.
    static constexpr int kMaxFields = 32;
    static constexpr int kMaxIds = 100000;

    explicit TaskService(CClockManager& manager, QObject* parent = nullptr);
    ~TaskService() override;

    // Exports the object and takes the well-known name on `bus`; false (and
    // the reason in the log) when either fails.
    bool publish(const QDBusConnection& bus);

public slots:
    Q_SCRIPTABLE int AddTask(const QMap<QString, QString>& task);
    Q_SCRIPTABLE QList<alarmdesk::service::TaskListing> ListTasks();
    Q_SCRIPTABLE QMap<QString, QString> ShowTask(int id);
    Q_SCRIPTABLE void DeleteTask(int id);
    Q_SCRIPTABLE void CompleteTask(int id);
    Q_SCRIPTABLE void PostponeTask(int id, int minutes);
    Q_SCRIPTABLE QList<alarmdesk::service::NoteListing> ListNotes();
    Q_SCRIPTABLE QByteArray ExportCalendar(const QList<int>& ids);
    // Leaves program and power-off items out, as ImportCalendarAllowing with false.
    Q_SCRIPTABLE QList<int> ImportCalendar(const QByteArray& data, QStringList& skipped,
                                           QString& summary);
    Q_SCRIPTABLE QList<int> ImportCalendarAllowing(const QByteArray& data, bool allowPrograms,
                                                   QStringList& skipped, QString& summary);

signals:
    // On the bus: what happens to the tasks, whoever did it.
    Q_SCRIPTABLE void TaskDue(int id);
    Q_SCRIPTABLE void TaskCompleted(int id);
    Q_SCRIPTABLE void TaskPostponed(int id);
    Q_SCRIPTABLE void TaskAdded(int id);
    Q_SCRIPTABLE void TaskDeleted(int id);
    // In the program only: a task filed or deleted over the bus, which the
    // window's tabs must show (its own editors and pages show theirs).
    void addedOverBus(int id);
    void deletedOverBus(int id);

private:
    // Sends `outcome` as the call's error; true when it was one.
    bool replyError(const alarmdesk::service::Outcome& outcome);

    CClockManager& m_manager;
    alarmdesk::service::TaskOperations m_operations;
};
