/*
 * Converts a table read from an Access file into rows laid out like a target table. The columns
 * are settled first: each target column is looked up by name and its type checked, which yields a
 * list of source positions. Every row is then built through that list, value by value, according
 * to the target column's kind. The first refusal ends the work with an error text and no rows.
 */
#include "alarmdesk/store/mdb/RowMapper.h"

#include <QMetaType>

#include "alarmdesk/store/mdb/OleDate.h"

namespace alarmdesk::legacy {

namespace {

using Kind = ClockSchema::Kind;

bool isWholeNumber(int type) {
    return type == kMdbByte || type == kMdbInteger || type == kMdbLong;
}

// Yes/no counts as a number for integer and boolean columns but not for a key, where it could tell
// only two rows apart.
bool accepts(Kind kind, int type) {
    switch (kind) {
        case Kind::Key:
            return isWholeNumber(type);
        case Kind::Integer:
        case Kind::Boolean:
            return isWholeNumber(type) || type == kMdbBool;
        case Kind::Text:
            return type == kMdbText || type == kMdbMemo;
        case Kind::DateTime:
            return type == kMdbDateTime;
    }
    return false;
}

QString kindName(Kind kind) {
    switch (kind) {
        case Kind::Key:
            return QStringLiteral("自动编号");
        case Kind::Integer:
            return QStringLiteral("长整型");
        case Kind::Boolean:
            return QStringLiteral("是/否");
        case Kind::Text:
            return QStringLiteral("文本");
        case Kind::DateTime:
            return QStringLiteral("日期/时间");
    }
    return {};
}

// Replaces each UTF-16 unit that is half of no pair; returns how many.
int replaceLoneSurrogates(QString& text) {
    int replaced = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high unit followed by a low one is a valid pair, so the extra step skips its second
        // half; otherwise that half would be taken for a lone one on the next turn.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            // One unit replaces one unit, so the length and the loop's bounds stay the same.
            text[i] = QChar::ReplacementCharacter;
            ++replaced;
        }
    }
    return replaced;
}

}  // namespace

RowMapper::Result RowMapper::map(const MdbTable& source, const TargetTable& target) {
    Result result;
    QList<int> sourceIndex;
    // Runs even when the source has no rows, so an empty table with a missing or mistyped column
    // is still refused as incompatible.
    for (const ClockSchema::Column& column : target.columns) {
        const int index = source.columnIndex(column.name);
        const QString where = target.name + u'.' + column.name;
        if (index < 0) {
            result.incompatible = true;
            result.error = QStringLiteral("缺少列 %1").arg(where);
            return result;
        }
        const int type = source.columns[index].type;
        if (!accepts(column.kind, type)) {
            result.incompatible = true;
            result.error = QStringLiteral("列 %1 的类型是 %2，应为%3")
                               .arg(where, mdbTypeName(type), kindName(column.kind));
            return result;
        }
        // Stays parallel to target.columns: entry c is the source position for target column c.
        sourceIndex.append(index);
    }

    result.rows.reserve(source.rows.size());
    for (qsizetype r = 0; r < source.rows.size(); ++r) {
        const QVariantList& in = source.rows[r];
        QVariantList out;
        out.reserve(target.columns.size());
        for (qsizetype c = 0; c < target.columns.size(); ++c) {
            const ClockSchema::Column& column = target.columns[c];
            // A row shorter than its column list reads as NULL in the cells it lacks.
            const QVariant& value = sourceIndex[c] < in.size() ? in[sourceIndex[c]] : QVariant();
            // Rows count from 1 in the message. `incompatible` stays false, which marks the data
            // rather than the table's layout as the cause, and rows already converted are dropped
            // so that no partial table gets out.
            const auto refuse = [&](const QString& why) {
                result.error = QStringLiteral("%1 第 %2 行的 %3%4")
                                   .arg(target.name)
                                   .arg(r + 1)
                                   .arg(column.name, why);
                result.rows.clear();
                return result;
            };
            if (!value.isValid()) {
                if (column.kind == Kind::Key) {
                    return refuse(QStringLiteral("为空"));
                }
                // The NULL still takes its place in the row, keeping later values under their own
                // columns.
                out.append(QVariant());
                continue;
            }
            switch (column.kind) {
                case Kind::Key:
                case Kind::Integer:
                    // Booleans are written as int so that the row holds 1 or 0 rather than a bool
                    // variant.
                    out.append(value.typeId() == QMetaType::Bool ? int{value.toBool()}
                                                                 : value.toInt());
                    break;
                case Kind::Boolean:
                    // Any non-zero number is true: -1 and 2 both become 1.
                    out.append(int{value.typeId() == QMetaType::Bool ? value.toBool()
                                                                     : value.toInt() != 0});
                    break;
                case Kind::Text: {
                    QString text = value.toString();
                    // The count adds up over all text cells of the table.
                    result.replacedCharacters += replaceLoneSurrogates(text);
                    // An empty text is a value, and a null QString would be bound as NULL.
                    out.append(text.isNull() ? QStringLiteral("") : text);
                    break;
                }
                case Kind::DateTime: {
                    const std::optional<QString> text = oleDateText(value.toDouble());
                    if (!text) {
                        return refuse(QStringLiteral("不是有效的日期"));
                    }
                    out.append(*text);
                    break;
                }
            }
        }
        result.rows.append(out);
    }
    // Reached only when every row was converted; an empty source also succeeds, with no rows.
    result.ok = true;
    return result;
}

}  // namespace alarmdesk::legacy
