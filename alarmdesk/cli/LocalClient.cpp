/*
 * Carries out the commands directly on the data folder when no copy of the program is running.
 * Each command first passes its own checks, then opens the database through one of the two open
 * helpers, and finally hands the work to a TaskOperations object built on the client's manager.
 * The manager is the only lasting state: it is created closed with the client and, once opened,
 * serves later commands too. The order matters, because opening in create mode can already change
 * the folder.
 */
#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "alarmdesk/cli/TaskClient.h"
#include "alarmdesk/engine/CBaseClock.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/SystemClock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/mdb/LegacyImport.h"

namespace alarmdesk::cli {

namespace {

Outcome failed(const QString& text) {
    return {Outcome::Code::Failed, text, 0};
}

// Clocks.db with no copy running: the task list manager opened on it as the
// program opens it (a legacy Clocks.mdb moved in first), without a
// scheduler. Bad input is refused before the file is opened, and a command
// on a task needs the file to exist, so neither writes anything.
class LocalClient final : public TaskClient {
public:
    explicit LocalClient(QString folder) : m_folder(std::move(folder)) {}

    Outcome add(const TaskFields::Fields& fields) override {
        // One reading of the clock serves both the parse and the check, so a moment close to now
        // cannot be judged against two different times.
        const WallTime now = SystemClock::instance().wallNow();
        const TaskFields::Parsed parsed = TaskFields::parse(fields, now);
        if (!parsed.request) {
            return {Outcome::Code::Refused, parsed.error, 0};
        }
        if (const auto refusal = parsed.request->check(now)) {
            return {Outcome::Code::Refused, refusal->text, 0};
        }
        // Opening comes only after both refusals above, since create mode may import legacy data
        // or make a database that a refused command must not leave behind.
        if (Outcome opened = open(true); !opened.ok()) {
            return opened;
        }
        return operations().add(fields);
    }

    Outcome list(QList<TaskListing>* tasks) override {
        // No database means no tasks: the command succeeds and leaves the caller's list as it was
        // passed in.
        if (!exists()) {
            return {};
        }
        if (Outcome opened = open(false); !opened.ok()) {
            return opened;
        }
        *tasks = operations().list();
        return {};
    }

    Outcome show(int id, QMap<QString, QString>* fields) override {
        if (Outcome opened = openExisting(id); !opened.ok()) {
            return opened;
        }
        *fields = operations().show(id);
        // An empty field map is how an unknown id shows itself here, so it is turned into the
        // not-found answer.
        if (fields->isEmpty()) {
            return missing(id);
        }
        return {};
    }

    Outcome remove(int id) override {
        if (Outcome opened = openExisting(id); !opened.ok()) {
            return opened;
        }
        return operations().remove(id);
    }

    Outcome complete(int id) override {
        if (Outcome opened = openExisting(id); !opened.ok()) {
            return opened;
        }
        return operations().complete(id);
    }

    Outcome postpone(int id, int minutes) override {
        // A length out of range is refused before the file is opened.
        if (minutes < 1 || minutes > service::TaskOperations::kMaxPostponeMinutes) {
            // The manager is still closed here; the call is made only to get the refusal from
            // TaskOperations.
            return operations().postpone(id, minutes);
        }
        if (Outcome opened = openExisting(id); !opened.ok()) {
            return opened;
        }
        // A repeating task's postponement lives in the running program only;
        // without one nothing would keep it.
        {
            // FindById hands out a pointer into the manager's list, so the lock is held for as
            // long as the task is read. The enclosing block releases it before the postponement
            // below.
            const std::lock_guard lock(m_manager->listMutex());
            const CBaseClock* task = m_manager->FindById(id);
            // One-time tasks and countdowns pass, as does an id that is not found, which is left
            // for TaskOperations to answer.
            if (task != nullptr && task->roundType() != TaskCodes::kOnce &&
                task->clockType() != TaskCodes::kCountDown) {
                return {Outcome::Code::Refused,
                        QStringLiteral("闹钟程序没有运行：重复的任务只能在程序运行时延时"), 0};
            }
        }
        return operations().postpone(id, minutes);
    }

    Outcome notes(QList<NoteListing>* notes) override {
        if (!exists()) {
            return {};
        }
        if (Outcome opened = open(false); !opened.ok()) {
            return opened;
        }
        *notes = operations().notes();
        return {};
    }

    Outcome exportCalendar(const QList<int>& ids, QByteArray* data) override {
        // Unlike list and notes, a missing file is not taken as an empty result here; the outcome
        // of opening decides.
        if (Outcome opened = open(false); !opened.ok()) {
            return opened;
        }
        return operations().exportCalendar(ids, data);
    }

    ImportOutcome importCalendar(const QByteArray& data, bool allowPrograms) override {
        ImportOutcome result;
        // If opening fails, its outcome is returned in a result whose other members keep their
        // defaults.
        result.outcome = open(true);
        if (!result.outcome.ok()) {
            return result;
        }
        return operations().importCalendar(data, allowPrograms);
    }

private:
    QString databasePath() const { return QDir(m_folder).filePath(ClockStore::fileName()); }
    bool exists() const { return QFileInfo::exists(databasePath()); }

    static Outcome missing(int id) {
        return {Outcome::Code::NotFound, service::TaskOperations::missingMessage(id), 0};
    }

    // Without a database no task can exist, so a missing file gives the same answer as an unknown
    // id and nothing is created.
    Outcome openExisting(int id) {
        if (!exists()) {
            return missing(id);
        }
        return open(false);
    }

    // `create`: a missing database is made, as the program's start makes it.
    Outcome open(bool create) {
        // Makes opening repeatable: a second command on this client reuses the open store.
        if (m_manager && m_manager->store().isOpen()) {
            return {};
        }
        if (create) {
            // Must run before the manager opens the folder, so that legacy data is in place by
            // then. The create flag governs only this step; the Open call below is the same in
            // both modes.
            const legacy::ImportResult imported = legacy::LegacyImport::onFirstStart(m_folder);
            if (imported.failed()) {
                // Messages may span several lines, while the command line reports an error on one,
                // so line breaks become spaces.
                return failed(QString(imported.message())
                                  .replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
            }
        }
        if (!m_manager->Open(m_folder)) {
            return failed(QString(m_manager->failureMessage())
                              .replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        }
        return {};
    }

    // Built anew for each command around the manager, so nothing but the manager carries over from
    // one call to the next.
    service::TaskOperations operations() { return service::TaskOperations(*m_manager); }

    QString m_folder;
    std::unique_ptr<CClockManager> m_manager =
        std::make_unique<CClockManager>(SystemClock::instance());
};

}  // namespace

std::unique_ptr<TaskClient> openDataFolder(const QString& folder) {
    return std::make_unique<LocalClient>(folder);
}

}  // namespace alarmdesk::cli
