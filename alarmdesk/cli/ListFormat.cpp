/*
 * Renders listings of tasks, notes and single-task fields in two forms, each function returning
 * the finished text and writing nothing itself. The table forms turn every record into a row of
 * strings and hand the rows to the shared table function, which cleans and measures each cell
 * before padding it. The JSON forms bypass that path and keep stored values unaltered, so scripts
 * see the raw kind codes and full texts. No state is kept between calls.
 */
#include "alarmdesk/cli/ListFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace alarmdesk::cli::format {

namespace {

// Decides by code point alone whether a character fills two terminal places: 中 (U+4E2D) falls in
// 0x4E00 to 0x9FFF and counts as wide, while Latin letters match no range.
bool isWide(char32_t c) {
    // East Asian wide and full-width ranges.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Kinds outside the map come back unchanged, so a new kind still prints under its raw code.
QString kindName(const QString& kind) {
    static const QMap<QString, QString> names = {
        {QStringLiteral("alarm"), QStringLiteral("闹钟")},
        {QStringLiteral("program"), QStringLiteral("执行程序")},
        {QStringLiteral("poweroff"), QStringLiteral("关机")},
        {QStringLiteral("countdown"), QStringLiteral("倒计时")},
    };
    return names.value(kind, kind);
}

}  // namespace

QString printable(const QString& text) {
    QString result = text;
    // Works on a copy and swaps one character for one space, so the text keeps its length. Tabs,
    // line breaks and the escape character all belong to the control category.
    for (QChar& c : result) {
        if (c.category() == QChar::Other_Control) {
            c = u' ';
        }
    }
    return result;
}

int displayWidth(const QString& text) {
    int width = 0;
    // Goes through UCS-4 so that a character stored as a surrogate pair is measured once, as a
    // whole, and can match the ranges above 0xFFFF.
    for (const char32_t c : text.toUcs4()) {
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

// Takes two passes: the first finds the widest cell of each column, the second pads to it. Rows
// should have as many cells as there are headers, because padding looks up a width by cell index.
// With no rows, the header line alone is returned.
QString table(const QStringList& headers, const QList<QStringList>& rows) {
    QList<int> widths;
    for (const QString& header : headers) {
        widths.append(displayWidth(header));
    }
    for (const QStringList& row : rows) {
        for (int i = 0; i < row.size() && i < widths.size(); ++i) {
            // Measures the cleaned text, the same form that is printed below; measuring the raw
            // text could let the two disagree.
            widths[i] = std::max(widths[i], displayWidth(printable(row.at(i))));
        }
    }
    const auto line = [&](const QStringList& cells) {
        QString out;
        for (int i = 0; i < cells.size(); ++i) {
            const QString cell = printable(cells.at(i));
            out += cell;
            // The last cell gets no padding, so the table adds no trailing spaces to a line.
            if (i + 1 < cells.size()) {
                // Pads by display width, not character count, plus a gap of two. In a column 8
                // places wide, 闹钟 takes 4, so 8 - 4 + 2 = 6 spaces follow.
                out += QString(widths.at(i) - displayWidth(cell) + 2, u' ');
            }
        }
        return out + u'\n';
    };
    QString out = line(headers);
    for (const QStringList& row : rows) {
        out += line(row);
    }
    return out;
}

QString tasks(const QList<service::TaskListing>& tasks) {
    QList<QStringList> rows;
    for (const service::TaskListing& task : tasks) {
        rows.append({QString::number(task.id), kindName(task.kind), task.title, task.schedule,
                     task.next.isEmpty() ? QStringLiteral("-") : task.next});
    }
    return table({QStringLiteral("编号"), QStringLiteral("类型"), QStringLiteral("标题"),
                  QStringLiteral("计划"), QStringLiteral("下次到期")},
                 rows);
}

QByteArray tasksJson(const QList<service::TaskListing>& tasks) {
    QJsonArray array;
    for (const service::TaskListing& task : tasks) {
        // An absent next moment becomes JSON null here, where the table shows a dash. Titles need
        // no cleaning, since the JSON writer escapes control characters.
        array.append(
            QJsonObject{{QStringLiteral("id"), task.id},
                        {QStringLiteral("kind"), task.kind},
                        {QStringLiteral("title"), task.title},
                        {QStringLiteral("schedule"), task.schedule},
                        {QStringLiteral("next"), task.next.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                     : QJsonValue(task.next)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QString notes(const QList<service::NoteListing>& notes) {
    QList<QStringList> rows;
    for (const service::NoteListing& note : notes) {
        // One line per note: its first line stands for it.
        rows.append({QString::number(note.id), note.edited, note.content.section(u'\n', 0, 0)});
    }
    return table({QStringLiteral("编号"), QStringLiteral("修改时间"), QStringLiteral("内容")},
                 rows);
}

QByteArray notesJson(const QList<service::NoteListing>& notes) {
    QJsonArray array;
    for (const service::NoteListing& note : notes) {
        // Carries the whole note, line breaks included, unlike the one-line table form.
        array.append(QJsonObject{{QStringLiteral("id"), note.id},
                                 {QStringLiteral("content"), note.content},
                                 {QStringLiteral("edited"), note.edited}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QString fields(const QMap<QString, QString>& fields) {
    QList<QStringList> rows;
    // QMap iterates in key order, so the rows come out sorted by field name.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        rows.append({it.key(), it.value()});
    }
    return table({QStringLiteral("字段"), QStringLiteral("值")}, rows);
}

QByteArray fieldsJson(const QMap<QString, QString>& fields) {
    QJsonObject object;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // Every value is written as a JSON string, even when it holds a number.
        object.insert(it.key(), it.value());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

}  // namespace alarmdesk::cli::format
