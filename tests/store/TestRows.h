#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

// Inserts a Clocks row with exactly the given columns (raw values, so tests can
// store what no editor would) and returns its ID.
inline int insertClockRow(const QSqlDatabase& db, const QVariantMap& columns) {
    QSqlQuery q(db);
    QStringList marks(columns.size(), QStringLiteral("?"));
    q.prepare(QStringLiteral("insert into Clocks (%1) values (%2)")
                  .arg(columns.keys().join(u','), marks.join(u',')));
    for (const QVariant& v : columns) {
        q.addBindValue(v);
    }
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    return q.lastInsertId().toInt();
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
