#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "alarmdesk/service/TaskOperations.h"

// What the command line prints: aligned tables for people, JSON for scripts.
namespace alarmdesk::cli::format {

// Columns as wide as the terminal shows them: a CJK character takes two
// places. Control characters of stored texts print as spaces, so a title can
// neither break the table nor drive the terminal.
QString table(const QStringList& headers, const QList<QStringList>& rows);
// The width a terminal gives `text`.
int displayWidth(const QString& text);
QString printable(const QString& text);

QString tasks(const QList<service::TaskListing>& tasks);
QByteArray tasksJson(const QList<service::TaskListing>& tasks);
QString notes(const QList<service::NoteListing>& notes);
QByteArray notesJson(const QList<service::NoteListing>& notes);
QString fields(const QMap<QString, QString>& fields);
QByteArray fieldsJson(const QMap<QString, QString>& fields);

}  // namespace alarmdesk::cli::format
