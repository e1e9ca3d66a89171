#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtGlobal>

class Clock;
class ClockStore;

// Tasks as iCalendar (RFC 5545) files, through libical.
namespace velmora::ical {

// The largest calendar accepted, in bytes; a larger one is refused unread.
constexpr qint64 kMaxCalendarBytes = 8 * 1024 * 1024;

struct ImportOptions {
    QTime allDayTime = QTime(9, 0);  // when an all-day event rings
};

struct ImportReport {
    bool ok = false;         // false: nothing was written; `error` says why
    QString error;           // one line of Chinese, plain text
    QList<int> importedIds;  // the new tasks' IDs, in file order
    QStringList skipped;     // one line of Chinese per item left out, naming it and why
    // What the window and the command line show after an import.
    QString summaryText() const;
};

// Writes every active task (state 0) when `ids` is empty, else the named ones
// (an unknown ID fails with `error` naming it). False with `error` set on failure.
bool exportTasks(ClockStore& store, const QList<int>& ids, QByteArray* out, QString* error);

// Parses `data` and writes every task that maps in one transaction: all or
// nothing. `clock` gives "now" for the checks the editors make.
ImportReport importTasks(ClockStore& store, const QByteArray& data, const ImportOptions& options,
                         const Clock& clock);

// Reads a file for importTasks: only a regular file of at most kMaxCalendarBytes.
bool readCalendarFile(const QString& path, QByteArray* data, QString* error);

}  // namespace velmora::ical
