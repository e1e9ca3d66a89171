/*
 * Converts loosely typed column values to the types the program works with, giving a neutral value
 * instead of an error when a value does not fit. toBool() builds on toInt32(), and toWallTime()
 * leaves parsing to WallTime. Only toRowId() is strict, because a 0 made up for a bad key could
 * name a real row.
 */
#include "alarmdesk/store/StoredValue.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace StoredValue {

namespace {
bool fitsInt32(qint64 v) {
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}
}  // namespace

qint32 toInt32(const QVariant& value) {
    if (value.isNull()) {
        return 0;
    }
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool: {
            bool ok = false;
            const qint64 v = value.toLongLong(&ok);
            return ok && fitsInt32(v) ? qint32(v) : 0;
        }
        case QMetaType::ULongLong: {
            const quint64 v = value.toULongLong();
            // Compared while unsigned, so a huge value cannot turn negative first.
            return v <= quint64(std::numeric_limits<qint32>::max()) ? qint32(v) : 0;
        }
        case QMetaType::Double: {
            const double v = value.toDouble();
            // 3.0 reads as 3, but 3.5 as 0 rather than being rounded.
            return std::isfinite(v) && v == std::trunc(v) && fitsInt32(qint64(v)) ? qint32(v) : 0;
        }
        case QMetaType::QString: {
            bool ok = false;
            const qint64 v = value.toString().trimmed().toLongLong(&ok);
            return ok && fitsInt32(v) ? qint32(v) : 0;
        }
        default:
            return 0;
    }
}

std::optional<qint32> toRowId(const QVariant& value) {
    // LongLong is the type Qt's SQLite driver gives integers.
    if (value.isNull() || value.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    const qint64 v = value.toLongLong();
    return fitsInt32(v) ? std::optional<qint32>(qint32(v)) : std::nullopt;
}

bool toBool(const QVariant& value) {
    // Reals are tested directly, as toInt32() would turn 0.5 into 0 and so into false.
    if (value.typeId() == QMetaType::Double) {
        return value.toDouble() != 0.0;
    }
    return toInt32(value) != 0;
}

QString toText(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    return value.toString();
}

WallTime toWallTime(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    if (value.typeId() == QMetaType::QDateTime) {
        return WallTime::fromDateTime(value.toDateTime());
    }
    if (value.typeId() == QMetaType::QString) {
        return WallTime::fromText(value.toString());
    }
    return {};
}

}  // namespace StoredValue
