/*
 * Flattens a ParsedFile into one QDataStream byte string and rebuilds it from there. Both
 * functions walk the same order: header, then for each table its name, columns, row count and cell
 * values. No field is tagged, so a change to one function needs the matching change in the other.
 */
#include "alarmdesk/store/mdb/MdbSerial.h"

#include <QDataStream>
#include <QIODevice>

namespace alarmdesk::legacy {

namespace {

constexpr quint32 kMagic = 0x564d4442;  // "VMDB"
// The stream version governs how QString and QVariant are encoded, so both directions must set the
// same one.
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

}  // namespace

QByteArray serialise(const ParsedFile& parsed) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kMagic << static_cast<qint32>(parsed.error) << parsed.tableNames
        << static_cast<qint32>(parsed.tables.size());
    for (const MdbTable& table : parsed.tables) {
        out << table.name << static_cast<qint32>(table.columns.size());
        for (const MdbColumn& column : table.columns) {
            out << column.name << static_cast<qint32>(column.type)
                << static_cast<qint32>(column.size);
        }
        out << static_cast<qint64>(table.rows.size());
        // Rows carry no length of their own: each must hold exactly as many values as the table
        // has columns, or the reader falls out of step.
        for (const QVariantList& row : table.rows) {
            for (const QVariant& value : row) {
                out << value;
            }
        }
    }
    return bytes;
}

std::optional<ParsedFile> deserialise(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    ParsedFile parsed;
    quint32 magic = 0;
    qint32 error = 0;
    qint32 tableCount = 0;
    in >> magic >> error >> parsed.tableNames >> tableCount;
    // The range test relies on None being the first enumerator and TimedOut the last; one added
    // after TimedOut would be refused here.
    if (in.status() != QDataStream::Ok || magic != kMagic || tableCount < 0 ||
        error < static_cast<qint32>(MdbReadError::None) ||
        error > static_cast<qint32>(MdbReadError::TimedOut)) {
        return std::nullopt;
    }
    parsed.error = static_cast<MdbReadError>(error);
    for (qint32 t = 0; t < tableCount && in.status() == QDataStream::Ok; ++t) {
        MdbTable table;
        qint32 columnCount = 0;
        in >> table.name >> columnCount;
        // Checked before the count is used to size each row below.
        if (columnCount < 0 || columnCount > 4096) {
            return std::nullopt;
        }
        for (qint32 c = 0; c < columnCount; ++c) {
            MdbColumn column;
            qint32 type = 0;
            qint32 size = 0;
            in >> column.name >> type >> size;
            column.type = type;
            column.size = size;
            table.columns.append(column);
        }
        qint64 rowCount = 0;
        in >> rowCount;
        for (qint64 r = 0; r < rowCount && in.status() == QDataStream::Ok; ++r) {
            QVariantList row(columnCount);
            for (QVariant& value : row) {
                in >> value;
            }
            table.rows.append(row);
        }
        parsed.tables.append(table);
    }
    // Bytes left over after the last table also make the input invalid.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace alarmdesk::legacy
