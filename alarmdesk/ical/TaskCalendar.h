#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "alarmdesk/ical/GuardedItem.h"

class Clock;
class ClockStore;

// Tasks as iCalendar (RFC 5545) files, through libical.
namespace velmora::ical {

// The largest calendar accepted, in bytes; a larger one is refused unread.
constexpr qint64 kMaxCalendarBytes = 8 * 1024 * 1024;

// Asked with the file's program and power-off items (those an editor would
// save); answers the indices of the ones to import, or none to cancel the
// whole import.
using ConsentQuestion = std::function<std::optional<QSet<int>>(const QList<GuardedItem>&)>;

struct ImportOptions {
    QTime allDayTime = QTime(9, 0);  // when an all-day event rings
    // Program and power-off items are left out unless the caller allows them
    // all (the command line's --allow-programs) or asks which ones.
    bool allowPrograms = false;
    ConsentQuestion askConsent;  // when set, asked instead of allowPrograms
};

struct ImportReport {
    bool ok = false;               // false: nothing was written; `error` says why
    bool cancelled = false;        // the consent question was cancelled: nothing was written
    QString error;                 // one line of Chinese, plain text
    QList<int> importedIds;        // the new tasks' IDs, in file order
    QMap<int, int> importedKinds;  // TaskCodes::ClockType -> tasks imported
    QStringList skipped;           // one line of Chinese per item left out, naming it and why
    // Program and power-off items left out for want of consent, by kind, and
    // whether the user was asked (else the caller did not allow them).
    QMap<int, int> withheldKinds;
    bool consentAsked = false;
    // Imported tasks whose sound named no usable file and became the built-in one.
    int soundsReplaced = 0;
    // What the window and the command line show after an import. It starts
    // with "已导入 N 个任务。" whenever the import was written.
    QString summaryText() const;
};

// Writes every active task (state 0) when `ids` is empty, else the named ones
// (an unknown ID fails with `error` naming it). False with `error` set on failure.
bool exportTasks(ClockStore& store, const QList<int>& ids, QByteArray* out, QString* error);
// The same with "now" (where day rules start) from `clock`.
bool exportTasks(ClockStore& store, const QList<int>& ids, QByteArray* out, QString* error,
                 const Clock& clock);

// Parses `data` and writes every task that maps in one transaction: all or
// nothing. `clock` gives "now" for the checks the editors make. A sound that
// names no regular file in the home folder (SoundPathCheck) becomes the
// built-in one.
ImportReport importTasks(ClockStore& store, const QByteArray& data, const ImportOptions& options,
                         const Clock& clock);

// Whether `data` holds an all-day event or to-do of another program, for which
// ImportOptions::allDayTime matters (false for a file that cannot be read).
bool hasAllDayItems(const QByteArray& data);

// Reads a file for importTasks: only a regular file of at most kMaxCalendarBytes.
bool readCalendarFile(const QString& path, QByteArray* data, QString* error);

}  // namespace velmora::ical
