/*
 * Moves tasks between the store and calendar data. Export collects rows from the store and hands
 * them to writeCalendar. Import runs the other way: the parsed items are checked, items that run
 * programs or power off wait for consent, and what remains is written in one transaction. The
 * outcome gathers in an ImportReport, which summaryText turns into the message for the user.
 * readCalendarFile and hasAllDayItems serve a caller before the import itself.
 */
#include "alarmdesk/ical/TaskCalendar.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/SystemClock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ical/CalendarReader.h"
#include "alarmdesk/ical/CalendarWriter.h"
#include "alarmdesk/ical/SoundPathCheck.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

namespace velmora::ical {

namespace {

// A task read from a file, before the consent to its kind is known.
struct Candidate {
    int index = 0;  // among the file's items
    TaskRow row;
    bool soundReplaced = false;
};

// Covers the kinds for which TaskRow::columns stores a sound. A program or countdown row drops its
// sound when written, so checking it would only report a replacement nobody could hear.
bool namesSoundFile(const TaskRow& row) {
    const bool withSound =
        row.clockType == TaskCodes::kAlarm || row.clockType == TaskCodes::kPowerOff;
    // An empty name plays the built-in sound as well.
    return withSound && !row.sound.isEmpty() && row.sound != TaskCodes::defaultSoundName();
}

// "闹钟", "执行程序", ... as the lists name the kinds, without the brackets.
QString kindWord(int clockType) {
    const QString name = TaskCodes::clockTypeName(clockType);
    // Cuts the first and last character: "[执行程序]" has six, and mid(1, 4) leaves "执行程序".
    return name.size() > 2 ? name.mid(1, name.size() - 2) : name;
}

QString withheldReason(bool consentAsked) {
    return consentAsked ? QStringLiteral("没有勾选") : QStringLiteral("需要 --allow-programs");
}

QString tooLargeMessage() {
    return QStringLiteral("日历文件太大（超过 %1 MB）").arg(kMaxCalendarBytes / (1024 * 1024));
}

// A caller that needs only the true or false result may pass a null error.
void setError(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
}

int rowId(const RecordSet& record) {
    // A missing or unusable ID becomes 0.
    return StoredValue::toRowId(record.value(QStringLiteral("ID"))).value_or(0);
}

// Every pending task, in ID order.
bool readActive(ClockStore& store, QList<ExportTask>* tasks, QString* error) {
    RecordSet rs = store.OpenPendingClocks();
    if (!rs.isOpen()) {
        setError(error, QStringLiteral("无法读取任务：%1").arg(store.lastError()));
        return false;
    }
    for (; !rs.atEnd(); rs.moveNext()) {
        // A row of a kind TaskRow cannot hold is passed over here, so one such row does not stop
        // the export of the others. readNamed fails on it instead, because there the user asked
        // for that very task.
        if (const std::optional<TaskRow> row = TaskRow::read(rs)) {
            tasks->append({rowId(rs), *row});
        }
    }
    // Sorting here makes the exported order independent of the order in which the query returns
    // the rows.
    std::stable_sort(tasks->begin(), tasks->end(),
                     [](const ExportTask& a, const ExportTask& b) { return a.id < b.id; });
    return true;
}

// Keeps the order of ids, and an ID given twice is exported twice. The first failure ends the loop
// with tasks partly filled, which does no harm because exportTasks then drops the list.
bool readNamed(ClockStore& store, const QList<int>& ids, QList<ExportTask>* tasks, QString* error) {
    for (int id : ids) {
        RecordSet rs = store.OpenClockById(id, ClockStore::Access::ReadOnly);
        if (!rs.isOpen()) {
            setError(error, QStringLiteral("无法读取任务：%1").arg(store.lastError()));
            return false;
        }
        if (rs.isEmpty()) {
            setError(error, QStringLiteral("没有 ID 为 %1 的任务").arg(id));
            return false;
        }
        const std::optional<TaskRow> row = TaskRow::read(rs);
        if (!row) {
            setError(error, QStringLiteral("任务 %1 的种类不能导出").arg(id));
            return false;
        }
        tasks->append({id, *row});
    }
    return true;
}

// Whether SQLite's own numbering (AUTOINCREMENT) gives each of `count` new
// rows an ID in the 32-bit range. Then RecordSet leaves the numbering to
// SQLite for every one of them, and a plain insert numbers them the same way.
bool sqliteNumbersAll(QSqlDatabase& db, qsizetype count) {
    QSqlQuery q(db);
    // The next number follows the larger of the recorded sequence and the highest ID present. The
    // sequence matters when the newest rows have been deleted, since AUTOINCREMENT does not reuse
    // their IDs. If the query fails, the answer is false and writeRows takes the RecordSet path.
    if (!q.exec(QStringLiteral(
            "select max(coalesce((select seq from sqlite_sequence where name = 'Clocks'), 0),"
            " coalesce((select max(ID) from Clocks), 0))")) ||
        !q.next()) {
        return false;
    }
    // The last new row gets the maximum plus count. With a maximum of 2147483640, seven rows end
    // exactly at 2147483647 and pass, while eight do not.
    return q.value(0).toLongLong() + count - 1 < std::numeric_limits<qint32>::max();
}

// Inserts the rows through one prepared statement per set of columns.
QList<int> insertRows(QSqlDatabase& db, const QList<TaskRow>& rows) {
    QHash<QString, std::shared_ptr<QSqlQuery>> statements;
    QList<int> ids;
    ids.reserve(rows.size());
    for (const TaskRow& row : rows) {
        const QList<std::pair<QString, QVariant>> columns = row.columns();
        QStringList names;
        for (const auto& column : columns) {
            names << column.first;
        }
        // The key is the column list itself, so rows of the same kind and rule share a statement.
        // Only column names enter the SQL text; the values are bound.
        const QString key = names.join(u',');
        std::shared_ptr<QSqlQuery>& query = statements[key];
        if (!query) {
            query = std::make_shared<QSqlQuery>(db);
            const QStringList marks(names.size(), QStringLiteral("?"));
            if (!query->prepare(QStringLiteral("insert into Clocks (%1) values (%2)")
                                    .arg(key, marks.join(u',')))) {
                // Throwing, here and after exec, leaves it to writeRows to undo the rows already
                // inserted.
                throw DatabaseError(query->lastError().text());
            }
        }
        for (qsizetype i = 0; i < columns.size(); ++i) {
            query->bindValue(int(i), columns.at(i).second);
        }
        if (!query->exec()) {
            throw DatabaseError(query->lastError().text());
        }
        ids.append(query->lastInsertId().toInt());
    }
    return ids;
}

// The same through RecordSet, which numbers rows near the end of the 32-bit
// range itself.
QList<int> addRows(ClockStore& store, const QList<TaskRow>& rows) {
    QList<int> ids;
    RecordSet record = store.OpenNewClock();
    if (!record.isOpen()) {
        throw DatabaseError(store.lastError());
    }
    for (const TaskRow& row : rows) {
        // The ID is read after update, once the new row has been saved.
        record.addNew();
        row.write(record);
        record.update();
        ids.append(rowId(record));
    }
    return ids;
}

// Writes the rows in one transaction on the store's connection, numbered as
// the editors' rows are; their new IDs, or the reason nothing was written.
std::optional<QList<int>> writeRows(ClockStore& store, const QList<TaskRow>& rows, QString* error) {
    // Unlike the functions that use setError, this one needs a non-null error.
    QSqlDatabase db = store.connection();
    if (!db.isOpen()) {
        *error = QStringLiteral("无法打开任务数据：%1").arg(store.lastError());
        return std::nullopt;
    }
    if (!db.transaction()) {
        *error = QStringLiteral("无法写入任务数据：%1").arg(db.lastError().text());
        return std::nullopt;
    }
    QList<int> ids;
    try {
        // The numbering is checked inside the transaction, just before the rows that depend on it
        // are inserted. Both paths report failure by DatabaseError, and so does an invalid date
        // found while a row's columns are built.
        ids = sqliteNumbersAll(db, rows.size()) ? insertRows(db, rows) : addRows(store, rows);
        if (!db.commit()) {
            throw DatabaseError(db.lastError().text());
        }
    } catch (const DatabaseError& failure) {
        // Reached after a failed commit as well as a failed insert, so either way no row of this
        // import stays.
        db.rollback();
        *error =
            QStringLiteral("写入任务数据失败，没有导入任何任务：%1").arg(failure.description());
        return std::nullopt;
    }
    return ids;
}

}  // namespace

QString ImportReport::summaryText() const {
    // Tested before ok, because a cancelled import also has ok false but carries no error text to
    // show.
    if (cancelled) {
        return QStringLiteral("已取消，没有导入任何任务。");
    }
    if (!ok) {
        return QStringLiteral("导入日历失败，没有导入任何任务。\n原因：%1").arg(error);
    }
    // A file whose items were all left out still gets "已导入 0 个任务。", and the reasons follow below.
    // The other sentence is for a file that offered no items at all.
    QString text = importedIds.isEmpty() && skipped.isEmpty()
                       ? QStringLiteral("日历中没有可导入的日程或待办事项。")
                       : QStringLiteral("已导入 %1 个任务。").arg(importedIds.size());
    if (!importedKinds.isEmpty()) {
        QStringList counts;
        for (auto it = importedKinds.begin(); it != importedKinds.end(); ++it) {
            counts << QStringLiteral("%1 %2 个").arg(kindWord(it.key())).arg(it.value());
        }
        text += QStringLiteral("其中") + counts.join(QStringLiteral("，")) + QStringLiteral("。");
    }
    if (!withheldKinds.isEmpty()) {
        QStringList counts;
        // Two withheld programs without a question asked give "跳过 2 个执行程序任务（需要 --allow-programs）。"
        for (auto it = withheldKinds.begin(); it != withheldKinds.end(); ++it) {
            counts << QStringLiteral("%1 个%2任务").arg(it.value()).arg(kindWord(it.key()));
        }
        text += QStringLiteral("\n跳过 %1（%2）。")
                    .arg(counts.join(QStringLiteral("、")), withheldReason(consentAsked));
    }
    if (soundsReplaced > 0) {
        text += QStringLiteral("\n%1 个任务的提示音不可用，已改用默认提示音。").arg(soundsReplaced);
    }
    if (!skipped.isEmpty()) {
        text +=
            QStringLiteral("\n以下 %1 项没有导入：\n").arg(skipped.size()) + skipped.join(u'\n');
    }
    return text;
}

bool exportTasks(ClockStore& store, const QList<int>& ids, QByteArray* out, QString* error) {
    return exportTasks(store, ids, out, error, SystemClock::instance());
}

bool exportTasks(ClockStore& store, const QList<int>& ids, QByteArray* out, QString* error,
                 const Clock& clock) {
    if (!store.isOpen()) {
        setError(error, QStringLiteral("任务数据没有打开"));
        return false;
    }
    QList<ExportTask> tasks;
    if (!(ids.isEmpty() ? readActive(store, &tasks, error)
                        : readNamed(store, ids, &tasks, error))) {
        return false;
    }
    // writeCalendar may throw DatabaseError, which becomes an ordinary error here. The assignment
    // happens only after it returns, so out keeps its old content on failure.
    try {
        *out = writeCalendar(tasks, clock.wallNow());
    } catch (const DatabaseError& failure) {
        setError(error, failure.description());
        return false;
    }
    return true;
}

// Works in two passes around the consent question. The first pass refuses invalid items, replaces
// unusable sounds and collects the guarded items; the second sorts the candidates into rows to
// write and items withheld. The store is not written to until both are done, so cancelling the
// question needs no undo.
ImportReport importTasks(ClockStore& store, const QByteArray& data, const ImportOptions& options,
                         const Clock& clock) {
    ImportReport report;
    if (data.size() > kMaxCalendarBytes) {
        report.error = tooLargeMessage();
        return report;
    }
    const CalendarRead read = readCalendar(data, options.allDayTime);
    if (!read.error.isEmpty()) {
        report.error = read.error;
        return report;
    }
    // Taken once, so all items are judged against the same moment however long the import takes.
    const WallTime now = clock.wallNow();
    SoundPathCheck sounds(QDir::homePath());
    QList<Candidate> candidates;
    QList<GuardedItem> guarded;
    QMap<int, QString> leftOut;  // by item index, so the lines keep the file's order
    for (qsizetype i = 0; i < read.items.size(); ++i) {
        const CalendarItem& item = read.items.at(i);
        const int index = int(i);
        // An item without a row must bring a reason of its own, because an empty reason leads to
        // the row being dereferenced below.
        const QString reason = item.row ? item.row->refusal(now) : item.reason;
        if (!reason.isEmpty()) {
            leftOut.insert(index, QStringLiteral("%1：%2").arg(item.label, reason));
            continue;
        }
        Candidate candidate{index, *item.row, false};
        // An unusable sound does not cost the user the task; the row goes on with the built-in
        // sound.
        if (namesSoundFile(candidate.row) && !sounds.isUsable(candidate.row.sound)) {
            candidate.row.sound = TaskCodes::defaultSoundName();
            candidate.soundReplaced = true;
        }
        // Refused items never get this far, so the user is not asked about something that could
        // not be imported anyway.
        if (GuardedItem::isGuarded(candidate.row)) {
            guarded.append(GuardedItem::of(index, candidate.row));
        }
        candidates.append(candidate);
    }

    QSet<int> allowed;
    if (!guarded.isEmpty()) {
        // Stays false when allowPrograms alone decides, and withheldReason later picks its wording
        // by it.
        report.consentAsked = bool(options.askConsent);
        if (options.askConsent) {
            const std::optional<QSet<int>> ticked = options.askConsent(guarded);
            // No set at all cancels the import, while an empty set only withholds the guarded
            // items and lets the others through.
            if (!ticked) {
                report.cancelled = true;
                return report;
            }
            allowed = *ticked;
        } else if (options.allowPrograms) {
            for (const GuardedItem& item : guarded) {
                allowed.insert(item.index);
            }
        }
    }
    QList<TaskRow> rows;
    for (const Candidate& candidate : candidates) {
        const int kind = candidate.row.clockType;
        // The set holds places in the file, not in candidates: if item 0 was refused, item 1 is
        // the first candidate but is still looked up as 1. With an alarm at 0, a program at 1 and
        // a shutdown at 2, ticking {1} imports 0 and 1 and withholds 2.
        if (GuardedItem::isGuarded(candidate.row) && !allowed.contains(candidate.index)) {
            ++report.withheldKinds[kind];
            leftOut.insert(candidate.index,
                           QStringLiteral("%1：%2任务，%3")
                               .arg(read.items.at(candidate.index).label, kindWord(kind),
                                    withheldReason(report.consentAsked)));
            continue;
        }
        ++report.importedKinds[kind];
        report.soundsReplaced += candidate.soundReplaced ? 1 : 0;
        rows.append(candidate.row);
    }
    report.skipped = leftOut.values();
    // With nothing to write the store is left alone and the import still counts as ok, with
    // skipped saying why.
    if (!rows.isEmpty()) {
        std::optional<QList<int>> ids = writeRows(store, rows, &report.error);
        if (!ids) {
            // The counts were made before the write, so they are taken back to match a store in
            // which nothing changed.
            report.skipped.clear();
            report.importedKinds.clear();
            report.withheldKinds.clear();
            report.soundsReplaced = 0;
            return report;
        }
        report.importedIds = *ids;
    }
    report.ok = true;
    return report;
}

bool hasAllDayItems(const QByteArray& data) {
    if (data.size() > kMaxCalendarBytes) {
        return false;
    }
    // The time is only there because readCalendar needs one; the answer depends on the allDay
    // flags alone. Items the import would later refuse count too.
    const CalendarRead read = readCalendar(data, QTime(9, 0));
    return std::any_of(read.items.begin(), read.items.end(),
                       [](const CalendarItem& item) { return item.allDay; });
}

bool readCalendarFile(const QString& path, QByteArray* data, QString* error) {
    // Checked before opening: opening a pipe would wait for a writer.
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted and the size is that of
    // its target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        setError(error, QStringLiteral("找不到文件：%1").arg(path));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        setError(error, QStringLiteral("不是普通文件：%1").arg(path));
        return false;
    }
    if (info.st_size > kMaxCalendarBytes) {
        setError(error, tooLargeMessage());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取文件：%1").arg(file.errorString()));
        return false;
    }
    // The file may have grown since.
    *data = file.read(kMaxCalendarBytes + 1);
    // Asking for one byte more than the limit tells a full file from one that is too long: 8388608
    // bytes pass, 8388609 do not. The data is cleared so that a caller never sees a truncated
    // calendar.
    if (data->size() > kMaxCalendarBytes) {
        data->clear();
        setError(error, tooLargeMessage());
        return false;
    }
    return true;
}

}  // namespace velmora::ical
