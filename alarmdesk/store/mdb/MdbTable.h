#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace alarmdesk::legacy {

// Column types as an Access file numbers them.
enum MdbType : int {
    kMdbBool = 0x01,
    kMdbByte = 0x02,
    kMdbInteger = 0x03,
    kMdbLong = 0x04,
    kMdbMoney = 0x05,
    kMdbFloat = 0x06,
    kMdbDouble = 0x07,
    kMdbDateTime = 0x08,
    kMdbBinary = 0x09,
    kMdbText = 0x0a,
    kMdbOle = 0x0b,
    kMdbMemo = 0x0c,
    kMdbReplicationId = 0x0f,
    kMdbNumeric = 0x10,
    kMdbComplex = 0x12,
};

// The name Access gives a column type, e.g. "Long Integer"; "type 0x..." for others.
QString mdbTypeName(int type);

struct MdbColumn {
    QString name;
    int type = 0;  // an MdbType, or a code this reader does not know
    int size = 0;  // bytes the file reserves for the value (text: two per character)
};

// One table read whole. A NULL value is an invalid QVariant; otherwise the value is
//   yes/no: bool (never NULL);  byte, integer, long integer, complex: int;
//   single, double: double;  date/time: double, the raw days since 1899-12-30;
//   text, memo: QString;  currency, decimal, replication id: QString;
//   binary, OLE object: QByteArray;  any other type: NULL.
struct MdbTable {
    QString name;
    QList<MdbColumn> columns;
    QList<QVariantList> rows;

    // Column position by name, ignoring case as Access does; -1 when absent.
    int columnIndex(const QString& columnName) const;
};

}  // namespace alarmdesk::legacy
