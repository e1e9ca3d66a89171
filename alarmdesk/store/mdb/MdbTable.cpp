/*
 * Names column types for display and finds a column's position by its name.
 */
#include "alarmdesk/store/mdb/MdbTable.h"

namespace alarmdesk::legacy {

QString mdbTypeName(int type) {
    switch (type) {
        case kMdbBool:
            return QStringLiteral("Yes/No");
        case kMdbByte:
            return QStringLiteral("Byte");
        case kMdbInteger:
            return QStringLiteral("Integer");
        case kMdbLong:
            return QStringLiteral("Long Integer");
        case kMdbMoney:
            return QStringLiteral("Currency");
        case kMdbFloat:
            return QStringLiteral("Single");
        case kMdbDouble:
            return QStringLiteral("Double");
        case kMdbDateTime:
            return QStringLiteral("Date/Time");
        case kMdbBinary:
            return QStringLiteral("Binary");
        case kMdbText:
            return QStringLiteral("Text");
        case kMdbOle:
            return QStringLiteral("OLE Object");
        case kMdbMemo:
            return QStringLiteral("Memo");
        case kMdbReplicationId:
            return QStringLiteral("Replication ID");
        case kMdbNumeric:
            return QStringLiteral("Decimal");
        case kMdbComplex:
            return QStringLiteral("Complex");
        default:
            // Two hex digits, padded with zero: code 0x0d gives "type 0x0d" and 0x11 gives "type
            // 0x11".
            return QStringLiteral("type 0x%1").arg(type, 2, 16, QLatin1Char('0'));
    }
}

// Scans from the front, so of two names that differ only in case the first wins. The result
// indexes `columns`, and equally a row's values, since these are stored in column order; test for
// -1 before using it.
int MdbTable::columnIndex(const QString& columnName) const {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(columnName, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace alarmdesk::legacy
