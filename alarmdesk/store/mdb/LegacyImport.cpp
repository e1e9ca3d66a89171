/*
 * Carries rows from a legacy source into a new database, table by table in memory first and to
 * disk last. onFirstStart() finds the file and calls fromFile(), which reads it and passes it to
 * fromSource(). There each target table is looked up, mapped and cleared of repeated IDs before
 * ClocksDbWriter is called once for all of them. Every step reports through an ImportResult, and
 * the first failure is returned at once.
 */
#include "alarmdesk/store/mdb/LegacyImport.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <limits>

#include "alarmdesk/store/mdb/ClocksDbWriter.h"
#include "alarmdesk/store/mdb/ImportTargets.h"
#include "alarmdesk/store/mdb/MdbDatabase.h"
#include "alarmdesk/store/mdb/RowMapper.h"

namespace alarmdesk::legacy {

QString ImportResult::message() const {
    switch (status) {
        case Status::Imported:
        case Status::NothingToImport:
            return {};
        case Status::ReadFailed:
        case Status::WriteFailed:
            return QStringLiteral("打开数据失败！");
        case Status::Incompatible:
            return QStringLiteral(
                "加载数据失败！\r\n错误原因：数据库与当前版本不兼容，请下载最新版本并在安装时重建数"
                "据库！");
        case Status::DestinationExists:
            return QStringLiteral("数据文件已存在，没有导入。");
    }
    return {};
}

QString ImportResult::summary(const QString& source, const QString& target) const {
    QString text = QStringLiteral("已从 %1 导入 %2 个任务、%3 条便签到 %4。")
                       .arg(source)
                       .arg(taskRows)
                       .arg(noteRows)
                       .arg(target);
    // The two notes below are added only when something was changed, so a plain import gives a
    // single line.
    if (renumberedRows > 0) {
        text +=
            QStringLiteral("\n其中 %1 行的编号与前面的行重复，已换用新编号。").arg(renumberedRows);
    }
    if (replacedCharacters > 0) {
        text += QStringLiteral("\n有 %1 个无法识别的字符已替换为 \uFFFD。").arg(replacedCharacters);
    }
    return text;
}

namespace {

// Keeps the first row of each ID; each later row with a taken ID gets the next
// free one after the highest. Returns how many rows were renumbered.
int renumberRepeatedIds(QList<QVariantList>& rows, qsizetype keyColumn) {
    // The set is filled before any row changes, so a new ID cannot collide with a row further
    // down. For example, IDs 1, 2, 2, 5, 5 become 1, 2, 6, 5, 7.
    QSet<qint64> used;  // every ID of the table, and each one handed out
    // Starting at 0 keeps new IDs positive even if the table holds only negative ones: -3, -3
    // becomes -3, 1.
    qint64 highest = 0;
    for (const QVariantList& row : std::as_const(rows)) {
        used.insert(row[keyColumn].toLongLong());
        highest = std::max(highest, row[keyColumn].toLongLong());
    }
    QSet<qint64> kept;
    int renumbered = 0;
    for (QVariantList& row : rows) {
        const qint64 id = row[keyColumn].toLongLong();
        if (!kept.contains(id)) {
            kept.insert(id);
            continue;
        }
        // Past the 32-bit range a key no longer loads: then count down instead.
        qint64 next = highest < std::numeric_limits<qint32>::max() ? ++highest : highest;
        // A freshly raised `highest` is free already, so the loop only runs at the limit: two rows
        // with 2147483647 leave the second with 2147483646.
        while (used.contains(next)) {
            --next;
        }
        used.insert(next);
        kept.insert(next);
        row[keyColumn] = next;
        ++renumbered;
    }
    return renumbered;
}

// Gives the position of the key in the table's column order, or -1 if it has none, in which case
// the caller skips renumbering.
qsizetype keyColumn(const TargetTable& table) {
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].kind == ClockSchema::Kind::Key) {
            return i;
        }
    }
    return -1;
}

// An existing database is the user's data: never imported over.
ImportResult refuseExisting(const QString& databasePath) {
    // The default status is NothingToImport, which failed() does not count as a failure, so
    // callers carry on with this same object.
    ImportResult result;
    if (QFileInfo::exists(databasePath)) {
        result.status = ImportResult::Status::DestinationExists;
        result.detail = databasePath;
    }
    return result;
}

}  // namespace

ImportResult LegacyImport::fromSource(const TableSource& source, const QString& databasePath) {
    ImportResult result = refuseExisting(databasePath);
    if (result.failed()) {
        return result;
    }
    QList<RowMapper::Result> mapped;
    for (const TargetTable& target : targetTables()) {
        const MdbTable* table = source.table(target.name);
        if (!table) {
            result.status = ImportResult::Status::Incompatible;
            result.detail = QStringLiteral("缺少表 %1").arg(target.name);
            return result;
        }
        // All tables are mapped before anything is written, so a fault in the second one leaves no
        // file from the first.
        mapped.append(RowMapper::map(*table, target));
        RowMapper::Result& rows = mapped.last();
        if (!rows.ok) {
            result.status = rows.incompatible ? ImportResult::Status::Incompatible
                                              : ImportResult::Status::ReadFailed;
            result.detail = rows.error;
            return result;
        }
        // `key` is a position in the target's column order, so it fits the mapped rows, not the
        // rows of the source table.
        if (const qsizetype key = keyColumn(target); key >= 0) {
            result.renumberedRows += renumberRepeatedIds(rows.rows, key);
        }
        result.replacedCharacters += rows.replacedCharacters;
    }
    // These entries hold pointers into `mapped`, so they are made only after its last append;
    // growing the list could move its elements.
    QList<ClocksDbWriter::TableRows> rows;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        rows.append({&targetTables()[i], &mapped[i].rows});
    }
    if (!ClocksDbWriter::write(databasePath, rows, &result.detail)) {
        result.status = ImportResult::Status::WriteFailed;
        return result;
    }
    result.status = ImportResult::Status::Imported;
    // Indexes 0 and 1 depend on targetTables() listing the tasks first and the notes second.
    result.taskRows = static_cast<int>(mapped[0].rows.size());
    result.noteRows = static_cast<int>(mapped[1].rows.size());
    return result;
}

ImportResult LegacyImport::fromFile(const QString& mdbPath, const QString& databasePath) {
    // Checked before the file is parsed, so that a refused import does not cost a full read.
    ImportResult result = refuseExisting(databasePath);
    if (result.failed()) {
        return result;
    }
    QStringList names;
    for (const TargetTable& target : targetTables()) {
        names.append(target.name);
    }
    const MdbDatabase database = MdbDatabase::read(mdbPath, names);
    if (!database.ok()) {
        result.status = ImportResult::Status::ReadFailed;
        result.detail = mdbPath + QStringLiteral("：") + mdbReadErrorText(database.error());
        return result;
    }
    return fromSource(database, databasePath);
}

ImportResult LegacyImport::onFirstStart(const QString& dataFolder) {
    const QDir folder(dataFolder);
    // The default result means NothingToImport, so an ordinary later start is not reported as a
    // failure.
    if (folder.exists(kDatabaseFileName)) {
        return {};
    }
    // Name filters ignore case unless QDir::CaseSensitive is set, so "CLOCKS.MDB" is found too.
    // The name as listed is used for opening, which matters on a case-sensitive file system.
    const QStringList legacy =
        folder.entryList({kLegacyFileName}, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot);
    if (legacy.isEmpty()) {
        return {};
    }
    return fromFile(folder.filePath(legacy.first()), folder.filePath(kDatabaseFileName));
}

}  // namespace alarmdesk::legacy
