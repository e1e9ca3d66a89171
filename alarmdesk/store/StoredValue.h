#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

#include "alarmdesk/store/WallTime.h"

// Lenient readers of stored column values. SQLite keeps whatever a writer put in
// a column, so a value of the wrong kind reads as the neutral value of the
// column's kind instead of failing the whole load.
namespace StoredValue {

// Whole number in the 32-bit range (integer, whole real, or decimal text);
// NULL and anything else read as 0.
qint32 toInt32(const QVariant& value);
// A row key: an integer value (SQLite's own integer, not a text or a real) in
// the 32-bit range, negative ones included; anything else is no key.
std::optional<qint32> toRowId(const QVariant& value);
// Non-zero is true (Access stores yes as -1).
bool toBool(const QVariant& value);
// NULL reads as an empty text.
QString toText(const QVariant& value);
// "yyyy-MM-dd HH:mm:ss" text (or a QDateTime); anything else is invalid.
WallTime toWallTime(const QVariant& value);

}  // namespace StoredValue
