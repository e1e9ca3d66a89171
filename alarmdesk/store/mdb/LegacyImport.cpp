#include "alarmdesk/store/mdb/LegacyImport.h"

#include <QDir>
#include <QFileInfo>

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

namespace {

// An existing database is the user's data: never imported over.
ImportResult refuseExisting(const QString& databasePath) {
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
        mapped.append(RowMapper::map(*table, target));
        if (!mapped.last().ok) {
            result.status = mapped.last().incompatible ? ImportResult::Status::Incompatible
                                                       : ImportResult::Status::ReadFailed;
            result.detail = mapped.last().error;
            return result;
        }
    }
    QList<ClocksDbWriter::TableRows> rows;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        rows.append({&targetTables()[i], &mapped[i].rows});
    }
    if (!ClocksDbWriter::write(databasePath, rows, &result.detail)) {
        result.status = ImportResult::Status::WriteFailed;
        return result;
    }
    result.status = ImportResult::Status::Imported;
    result.taskRows = static_cast<int>(mapped[0].rows.size());
    result.noteRows = static_cast<int>(mapped[1].rows.size());
    return result;
}

ImportResult LegacyImport::fromFile(const QString& mdbPath, const QString& databasePath) {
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
    if (folder.exists(kDatabaseFileName)) {
        return {};
    }
    const QStringList legacy =
        folder.entryList({kLegacyFileName}, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot);
    if (legacy.isEmpty()) {
        return {};
    }
    return fromFile(folder.filePath(legacy.first()), folder.filePath(kDatabaseFileName));
}

}  // namespace alarmdesk::legacy
