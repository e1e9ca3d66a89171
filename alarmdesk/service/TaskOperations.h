#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "alarmdesk/engine/TaskFields.h"

class CClockManager;

namespace alarmdesk::service {

// One active task as `list` shows it.
struct TaskListing {
    int id = 0;
    QString kind;  // "alarm", "program", "poweroff", "countdown"
    QString title;
    QString schedule;  // "[每天]08:00:00", as the task lists show it
    QString next;      // the next due moment, "yyyy-MM-dd HH:mm:ss"; empty for none
};

struct NoteListing {
    int id = 0;
    QString content;
    QString edited;  // "yyyy-MM-dd HH:mm:ss"
};

// What a command did; a refusal or a missing task is the caller's doing,
// a failure the data's.
struct Outcome {
    enum class Code { Ok, Refused, NotFound, Failed };
    Code code = Code::Ok;
    QString message;  // one line of Chinese unless Ok
    int id = 0;       // the task added
    bool ok() const { return code == Code::Ok; }
};

struct ImportOutcome {
    Outcome outcome;
    QList<int> ids;
    QStringList skipped;
    QString summary;
};

// The commands of the D-Bus service and of the command line, carried out on a
// task list manager: the running program's, or one opened on Clocks.db for a
// single command when no copy runs. Adding goes through TaskRequest's checks
// and save; completing and postponing are what the reminder window's "完成"
// and "延时" do. Runs on the manager's (UI) thread.
class TaskOperations final {
public:
    static constexpr int kMaxPostponeMinutes = 365 * 24 * 60;

    explicit TaskOperations(CClockManager& manager) : m_manager(manager) {}

    Outcome add(const TaskFields::Fields& fields);
    QList<TaskListing> list() const;
    // Every field of a stored task (active or done); empty when there is none.
    QMap<QString, QString> show(int id);
    Outcome remove(int id);
    Outcome complete(int id);
    Outcome postpone(int id, int minutes);
    QList<NoteListing> notes();
    Outcome exportCalendar(const QList<int>& ids, QByteArray* data);
    // Writes the tasks of the calendar and files them with the manager.
    // Program and power-off items only when `allowPrograms`; otherwise the
    // summary says they were left out and why.
    ImportOutcome importCalendar(const QByteArray& data, bool allowPrograms);

    static QString missingMessage(int id);

private:
    CClockManager& m_manager;
};

}  // namespace alarmdesk::service
