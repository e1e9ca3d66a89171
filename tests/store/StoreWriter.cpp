// Helper process of the store tests: works on the task database as the
// program does, so a test can kill it or run it as another user.
//
//   store_writer write FOLDER   commits transactions of 20 new tasks without
//                               end; prints "pending" once a transaction has
//                               written its rows and "committed ID ..." after
//                               each commit. The page cache is kept small, so
//                               a transaction spills into the file (or its log)
//                               before it commits, as a large one does
//   store_writer open FOLDER    opens the database; prints "ok" or the message
//                               the user would see (exit code 1)
//   store_writer lock FOLDER MS holds an exclusive lock on FOLDER/Clocks.db as
//                               it is (no upgrade) for MS milliseconds; prints
//                               "locked" once it holds it
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>

#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/store/StoredValue.h"

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

int writeForever(ClockStore& store) {
    QSqlDatabase db = store.connection();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = 10"));
    const QString content(3000, u'x');
    for (int serial = 0;; ++serial) {
        if (!db.transaction()) {
            return 3;
        }
        QStringList ids;
        for (int i = 0; i < 20; ++i) {
            RecordSet rs = store.OpenNewClock();
            rs.addNew();
            rs.setValue(QStringLiteral("clock_name"),
                        QStringLiteral("任务 %1-%2").arg(serial).arg(i));
            rs.setValue(QStringLiteral("clock_type"), 1);
            rs.setValue(QStringLiteral("clock_content"), content);
            rs.update();
            ids << QString::number(StoredValue::toInt32(rs.value(QStringLiteral("ID"))));
        }
        say(QStringLiteral("pending"));
        QThread::msleep(20);  // a window in which the transaction is open
        if (!db.commit()) {
            return 4;
        }
        say(QStringLiteral("committed ") + ids.join(u' '));
    }
}

int holdLock(const QString& folder, int milliseconds) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(folder + QStringLiteral("/Clocks.db"));
    QSqlQuery query(db);
    if (!db.open() || !query.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        return 3;
    }
    say(QStringLiteral("locked"));
    QThread::msleep(milliseconds);
    return query.exec(QStringLiteral("COMMIT")) ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"lock") {
        return holdLock(args[2], args[3].toInt());
    }
    if (args.size() != 3) {
        return 2;
    }
    ClockStore store;
    if (!store.OpenDatabase(args[2])) {
        say(store.failureMessage());
        return 1;
    }
    if (args[1] == u"write") {
        return writeForever(store);
    }
    say(QStringLiteral("ok"));
    return 0;
}
