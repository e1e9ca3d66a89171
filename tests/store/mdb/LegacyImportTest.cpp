/*
 * Checks the one-time import of legacy Access tables into the SQLite file Clocks.db. Most tests
 * build the tables in memory, change a cell or a column, pass them to LegacyImport::fromSource()
 * and then query the resulting file with plain SQL. The last tests use files on disk through
 * fromFile() and onFirstStart(). Throughout, a refused or failed import must leave the folder as
 * it was, so the tests compare the list of files as well as the status.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include "MdbFixtures.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/store/mdb/LegacyImport.h"

using namespace alarmdesk::legacy;
using Status = ImportResult::Status;

namespace {

// Legacy tables held in memory.
class MemorySource final : public TableSource {
public:
    // Ignores case and returns the first match, or null if there is none, which is how the
    // importer learns that a table is missing. The pointer refers into the list, so it holds only
    // until tables is changed.
    const MdbTable* table(const QString& name) const override {
        for (const MdbTable& t : tables) {
            if (t.name.compare(name, Qt::CaseInsensitive) == 0) {
                return &t;
            }
        }
        return nullptr;
    }

    // Lets a test damage a table in place. The name must exist, because the result of table() is
    // dereferenced unchecked. Casting const away is allowed here since the object itself is not
    // const.
    MdbTable& get(const QString& name) { return *const_cast<MdbTable*>(table(name)); }

    QList<MdbTable> tables;
};

// OLE date numbers of a few moments.
constexpr double k2024March1At0830 = 45352.0 + 8.5 / 24;
// OLE dates count days from 1899-12-30, with the time as a fraction of a day: 8.5 / 24 is 08:30.
// For negative dates the fraction still runs forward from the start of the day, so -18260.75 is
// not six hours before day -18260.
constexpr double k2023Dec31 = 45291.0;
constexpr double k1850Jan1At18 = -18260.75;  // day -18260, then 0.75 forward: 18:00

// Rows are matched to columns by position, so a column added or moved here needs the same change
// in each row. Tests look columns up with columnIndex() and address rows by number: 0 is ID 3, 1
// is ID 7 and 2 is ID 42.
MdbTable clocksTable() {
    MdbTable t;
    t.name = QStringLiteral("Clocks");
    t.columns = {
        {QStringLiteral("ID"), kMdbLong, 4},
        {QStringLiteral("clock_name"), kMdbText, 100},
        {QStringLiteral("clock_type"), kMdbLong, 4},
        {QStringLiteral("clock_content"), kMdbText, 510},
        {QStringLiteral("round_type"), kMdbLong, 4},
        {QStringLiteral("state"), kMdbLong, 4},
        {QStringLiteral("addDate"), kMdbDateTime, 8},
        {QStringLiteral("warm_voice"), kMdbText, 510},
        {QStringLiteral("warm_sec"), kMdbLong, 4},
        {QStringLiteral("bCalendarType"), kMdbBool, 0},
        {QStringLiteral("stop_date"), kMdbDateTime, 8},
        {QStringLiteral("round_days"), kMdbText, 200},
        {QStringLiteral("every_month"), kMdbLong, 4},
        {QStringLiteral("every_day"), kMdbLong, 4},
        {QStringLiteral("start_time"), kMdbDateTime, 8},
        {QStringLiteral("interval_Miniter"), kMdbLong, 4},
        {QStringLiteral("appPath"), kMdbText, 510},
        {QStringLiteral("bringForwardWarm"), kMdbLong, 4},
        {QStringLiteral("poffType"), kMdbLong, 4},
        {QStringLiteral("legacy_extra"), kMdbMoney, 8},  // not imported
    };
    // An invalid QVariant stands for a database NULL; empty text is a valid QVariant holding an
    // empty string. The import has to keep the two apart.
    const QVariant null;
    t.rows = {
        {3,
         QStringLiteral("起床"),
         1,
         QStringLiteral("该起床了"),
         2,
         0,
         k2023Dec31,
         QStringLiteral("默认提示音"),
         -1,
         true,
         k2024March1At0830,
         QStringLiteral("2,4,6,"),
         0,
         0,
         k2023Dec31,
         0,
         QStringLiteral(""),
         0,
         0,
         QStringLiteral("1.0000")},
        // a countdown row as the countdown tab writes it: most columns NULL
        {7,
         QStringLiteral("考试"),
         5,
         null,
         0,
         0,
         k2023Dec31,
         null,
         null,
         false,
         k1850Jan1At18,
         null,
         null,
         null,
         k2023Dec31,
         null,
         null,
         null,
         null,
         null},
        {42,
         QStringLiteral(""),
         2,
         null,
         5,
         1,
         k2023Dec31,
         null,
         0,
         false,
         k2024March1At0830,
         null,
         3,
         15,
         k2024March1At0830,
         90,
         QStringLiteral("/usr/bin/true"),
         1,
         2,
         null},
    };
    return t;
}

MdbTable notesTable() {
    MdbTable t;
    t.name = QStringLiteral("tb_note");
    t.columns = {{QStringLiteral("ID"), kMdbLong, 4},
                 {QStringLiteral("content"), kMdbMemo, 0},
                 {QStringLiteral("lastEditDate"), kMdbDateTime, 8}};
    // The second note has a null QString inside a valid QVariant. That still counts as text, so it
    // must arrive as an empty string, while the invalid QVariant beside it arrives as NULL.
    t.rows = {{5, QStringLiteral("第一行\r\n第二行"), k2024March1At0830},
              {9, QString(), QVariant()}};
    return t;
}

// Expected query results, written as UTF-8 literals.
QList<QStringList> rows(std::initializer_list<std::initializer_list<const char*>> literals) {
    QList<QStringList> result;
    for (const auto& literalRow : literals) {
        QStringList row;
        for (const char* value : literalRow) {
            row.append(QString::fromUtf8(value));
        }
        result.append(row);
    }
    return result;
}

// Builds new tables on each call, so damage done in one case cannot reach the next. The notes
// table comes last, which the case that removes it relies on.
MemorySource legacySource() {
    MemorySource source;
    source.tables = {clocksTable(), notesTable()};
    return source;
}

class LegacyImportTest : public ::testing::Test {
protected:
    QString dbPath() const { return m_dir.filePath(LegacyImport::kDatabaseFileName); }

    // Hidden files are listed too, so a temporary file with a leading dot would not go unnoticed.
    QStringList filesLeft() const {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    // Rows of a query on the imported file, each value with its SQLite type.
    QList<QStringList> select(const QString& sql) {
        QList<QStringList> rows;
        // A fresh connection name per call keeps Qt from replacing a connection that is still
        // registered.
        const QString name = QUuid::createUuid().toString();
        {
            // The inner block destroys the query and the database handle before removeDatabase(),
            // which needs the connection to be out of use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dbPath());
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << qPrintable(sql);
            while (query.next()) {
                QStringList row;
                for (int i = 0; i < query.record().count(); ++i) {
                    row.append(query.isNull(i) ? QStringLiteral("NULL")
                                               : query.value(i).toString());
                }
                rows.append(row);
            }
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(LegacyImportTest, CopiesEveryColumnKeepingIdsNullsAndEmptyText) {
    const ImportResult result = LegacyImport::fromSource(legacySource(), dbPath());
    ASSERT_EQ(result.status, Status::Imported) << qPrintable(result.detail);
    EXPECT_EQ(result.taskRows, 3);
    EXPECT_EQ(result.noteRows, 2);
    // Nothing but the finished database may remain, so any working file has to be gone by now.
    EXPECT_EQ(filesLeft(), QStringList{LegacyImport::kDatabaseFileName});

    const QList<QStringList> clocks = select(QStringLiteral(
        "select ID, clock_name, clock_type, clock_content, round_type, state, addDate, "
        "warm_voice, warm_sec, bCalendarType, stop_date, round_days, every_month, every_day, "
        "start_time, interval_Miniter, appPath, bringForwardWarm, poffType, "
        "typeof(clock_name), typeof(appPath) from Clocks order by ID"));
    // clang-format off
    const QList<QStringList> expected = rows({
        {"3", "起床", "1", "该起床了", "2", "0", "2023-12-31 00:00:00", "默认提示音", "-1", "1",
         "2024-03-01 08:30:00", "2,4,6,", "0", "0", "2023-12-31 00:00:00", "0", "", "0", "0",
         "text", "text"},
        // warm_sec cannot be NULL in the new store: a NULL takes its default 0
        {"7", "考试", "5", "NULL", "0", "0", "2023-12-31 00:00:00", "NULL", "0", "0",
         "1850-01-01 18:00:00", "NULL", "NULL", "NULL", "2023-12-31 00:00:00", "NULL", "NULL",
         "NULL", "NULL", "text", "null"},
        {"42", "", "2", "NULL", "5", "1", "2023-12-31 00:00:00", "NULL", "0", "0",
         "2024-03-01 08:30:00", "NULL", "3", "15", "2024-03-01 08:30:00", "90", "/usr/bin/true",
         "1", "2", "text", "text"},
    });
    // clang-format on
    ASSERT_EQ(clocks.size(), expected.size());
    // Comparing row by row names the row that differs; the size check before it keeps the index in
    // range.
    for (qsizetype r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(clocks[r], expected[r]) << "row " << r;
    }

    EXPECT_EQ(select(QStringLiteral("select ID, content, lastEditDate, typeof(content) "
                                    "from tb_note order by ID")),
              rows({{"5", "第一行\r\n第二行", "2024-03-01 08:30:00", "text"},
                    {"9", "", "NULL", "text"}}));

    // New rows continue after the highest imported ID and take the defaults.
    const QList<QStringList> added =
        select(QStringLiteral("insert into Clocks (clock_name) values ('x') returning ID, state, "
                              "addDate is not null"));
    EXPECT_EQ(added, rows({{"43", "0", "1"}}));
}

// Columns may have a narrower or related type than expected and still be imported. Integer and
// byte columns are taken as whole numbers, and yes/no and number columns can stand in for each
// other.
TEST_F(LegacyImportTest, WidensIntegerAndYesNoValues) {
    MemorySource source = legacySource();
    MdbTable& clocks = source.get(QStringLiteral("Clocks"));
    clocks.columns[clocks.columnIndex(QStringLiteral("clock_type"))].type = kMdbInteger;
    clocks.columns[clocks.columnIndex(QStringLiteral("every_day"))].type = kMdbByte;
    clocks.columns[clocks.columnIndex(QStringLiteral("bringForwardWarm"))].type = kMdbBool;
    const int yesNo = clocks.columnIndex(QStringLiteral("bCalendarType"));
    clocks.columns[yesNo].type = kMdbLong;  // yes/no read as a number: Access's true is -1
    // Must be stored as 1, the form the new store uses for yes. In an ordinary number column -1
    // stays as it is, as warm_sec shows in the test above.
    clocks.rows[0][yesNo] = -1;
    clocks.rows[0][clocks.columnIndex(QStringLiteral("bringForwardWarm"))] = true;

    ASSERT_EQ(LegacyImport::fromSource(source, dbPath()).status, Status::Imported);
    EXPECT_EQ(select(QStringLiteral(
                  "select clock_type, every_day, bringForwardWarm, bCalendarType from Clocks "
                  "order by ID")),
              rows({{"1", "0", "1", "1"}, {"5", "NULL", "NULL", "0"}, {"2", "15", "1", "0"}}));
}

// Incompatible is about the layout: a table or column that is missing or has a type that cannot be
// taken over. ReadFailed is about a single value in a layout that fits. In both cases the detail
// has to name the culprit.
TEST_F(LegacyImportTest, RefusesAnotherLayoutOrBadDataAndWritesNothing) {
    // Returns the damage as a function to be run later on a fresh source. It captures by value
    // because the parameters are gone by the time it runs.
    const auto setColumnType = [](const char* column, int type) {
        return [=](MemorySource& s) {
            MdbTable& t = s.get(QStringLiteral("Clocks"));
            t.columns[t.columnIndex(QString::fromLatin1(column))].type = type;
        };
    };
    const auto setValue = [](int row, const char* column, QVariant value) {
        return [=](MemorySource& s) {
            MdbTable& t = s.get(QStringLiteral("Clocks"));
            t.rows[row][t.columnIndex(QString::fromLatin1(column))] = value;
        };
    };
    const struct {
        const char* name;
        std::function<void(MemorySource&)> damage;
        Status status;
        const char* detail;
    } cases[] = {
        {"no notes table", [](MemorySource& s) { s.tables.removeLast(); }, Status::Incompatible,
         "tb_note"},
        {"no interval column",
         [](MemorySource& s) {
             // A renamed column counts as missing, and the detail gives the name that was
             // expected, not the one found.
             MdbTable& t = s.get(QStringLiteral("Clocks"));
             t.columns[t.columnIndex(QStringLiteral("interval_Miniter"))].name =
                 QStringLiteral("interval");
         },
         Status::Incompatible, "Clocks.interval_Miniter"},
        {"round_type as text", setColumnType("round_type", kMdbText), Status::Incompatible,
         "Clocks.round_type"},
        {"stop_date as double", setColumnType("stop_date", kMdbDouble), Status::Incompatible,
         "Clocks.stop_date"},
        {"name as OLE object", setColumnType("clock_name", kMdbOle), Status::Incompatible,
         "Clocks.clock_name"},
        {"a date Access cannot hold",
         setValue(1, "stop_date", std::numeric_limits<double>::quiet_NaN()), Status::ReadFailed,
         "stop_date"},
        {"a NULL ID", setValue(2, "ID", QVariant()), Status::ReadFailed, "ID"},
    };
    // The bad values sit in the second and third rows, after rows that read well, so the empty
    // folder also shows that rows already handled leave nothing behind.
    for (const auto& c : cases) {
        MemorySource source = legacySource();
        c.damage(source);
        const ImportResult result = LegacyImport::fromSource(source, dbPath());
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_TRUE(result.detail.contains(QString::fromLatin1(c.detail)))
            << c.name << ": " << qPrintable(result.detail);
        EXPECT_TRUE(result.failed()) << c.name;
        EXPECT_EQ(filesLeft(), QStringList()) << c.name;
    }
}

// Access random numbering, repeated keys, a last-second date and a broken
// text: the import goes through, says what it changed, and the program opens
// the result.
TEST_F(LegacyImportTest, UnusualRowsImportIntoADatabaseTheProgramOpens) {
    MemorySource source = legacySource();
    MdbTable& clocks = source.get(QStringLiteral("Clocks"));
    const int id = clocks.columnIndex(QStringLiteral("ID"));
    const int name = clocks.columnIndex(QStringLiteral("clock_name"));
    // A high and a low surrogate, each without its partner, are not valid UTF-16. Each becomes one
    // U+FFFD, which gives the two replaced characters expected below.
    clocks.rows[0][name] = QString(QChar(0xD800)) + QStringLiteral("起床") + QChar(0xDC00);
    clocks.rows[1][id] = -1234567;
    clocks.rows[2][id] = 3;  // the first row's
    // Day 2958465 is 9999-12-31, and the fraction is about 86399.9999 seconds. Rounding to the
    // nearest second would run into the year 10000, so the result has to stay at 23:59:59.
    clocks.rows[2][clocks.columnIndex(QStringLiteral("stop_date"))] = 2958465.999999999;
    clocks.rows.append(clocks.rows[1]);  // -1234567 again, pending too
    MdbTable& notes = source.get(QStringLiteral("tb_note"));
    // Repeats the ID of the first note, so the notes table needs a new number as well.
    notes.rows[1][0] = 5;

    const ImportResult result = LegacyImport::fromSource(source, dbPath());
    ASSERT_EQ(result.status, Status::Imported) << qPrintable(result.detail);
    EXPECT_EQ(result.taskRows, 4);
    // Two task rows and one note: the count covers both tables.
    EXPECT_EQ(result.renumberedRows, 3);
    EXPECT_EQ(result.replacedCharacters, 2);
    const QString summary = result.summary(QStringLiteral("a.mdb"), dbPath());
    EXPECT_TRUE(summary.contains(QStringLiteral("3 行的编号与前面的行重复")))
        << qPrintable(summary);
    EXPECT_TRUE(summary.contains(QStringLiteral("2 个无法识别的字符"))) << qPrintable(summary);

    // The first row with an ID keeps it, and later ones are numbered on from the highest ID in the
    // table. The highest here is 3, so the second 3 becomes 4 and the second -1234567 becomes 5.
    // In the notes, the second 5 becomes 6.
    EXPECT_EQ(select(QStringLiteral("select ID, clock_name, stop_date from Clocks order by ID")),
              rows({{"-1234567", "考试", "1850-01-01 18:00:00"},
                    {"3", "\uFFFD起床\uFFFD", "2024-03-01 08:30:00"},
                    {"4", "", "9999-12-31 23:59:59"},
                    {"5", "考试", "1850-01-01 18:00:00"}}));
    EXPECT_EQ(select(QStringLiteral("select ID from tb_note order by ID")), rows({{"5"}, {"6"}}));

    // A fixed time makes the split into active and lost tasks independent of the day the test
    // runs. The clock is declared before the manager and so outlives it.
    ManualClock clock;
    clock.set(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    CClockManager manager(clock);
    ASSERT_TRUE(manager.Open(m_dir.path())) << qPrintable(manager.failureMessage());
    // A task may be in either list depending on its time, so both are collected and sorted before
    // comparing.
    QList<int> loaded;
    for (const CBaseClock* task : manager.ActiveTasks()) {
        loaded << task->id();
    }
    for (const auto& task : manager.LostTasks()) {
        loaded << task->id();
    }
    std::sort(loaded.begin(), loaded.end());
    // The done program task (ID 4) is not loaded.
    EXPECT_EQ(loaded, (QList<int>{-1234567, 3, 5}));
}

TEST_F(LegacyImportTest, NeverReplacesAnExistingDatabase) {
    QFile existing(dbPath());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Not a valid database, so this also shows that the mere existence of the file stops the
    // import.
    existing.write("mine");
    // Closing flushes the bytes to disk before the import looks, and allows the file to be opened
    // again below.
    existing.close();
    const ImportResult result = LegacyImport::fromSource(legacySource(), dbPath());
    EXPECT_EQ(result.status, Status::DestinationExists);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
    EXPECT_EQ(filesLeft(), QStringList{LegacyImport::kDatabaseFileName});
}

// Reading and writing failures share one text, so the status or the detail is needed to tell them
// apart. Success has no message.
TEST_F(LegacyImportTest, FailureMessagesAreTheTaskStoreTexts) {
    ImportResult result;
    result.status = Status::ReadFailed;
    EXPECT_EQ(result.message(), QStringLiteral("打开数据失败！"));
    result.status = Status::WriteFailed;
    EXPECT_EQ(result.message(), QStringLiteral("打开数据失败！"));
    result.status = Status::Incompatible;
    EXPECT_EQ(result.message(),
              QStringLiteral("加载数据失败！\r\n错误原因：数据库与当前版本不兼容，"
                             "请下载最新版本并在安装时重建数据库！"));
    result.status = Status::Imported;
    EXPECT_TRUE(result.message().isEmpty());
}

TEST_F(LegacyImportTest, FirstStartImportsOnlyWhenThereIsNoDatabase) {
    MDB_FIXTURE_OR_SKIP(sample, "V2003_with-password.mdb");
    EXPECT_EQ(LegacyImport::onFirstStart(m_dir.path()).status, Status::NothingToImport);

    // An Access file of another program's layout: the reader opens it, the
    // importer finds no task table and leaves the file as it was.
    const QString legacy = m_dir.filePath(QStringLiteral("CLOCKS.MDB"));
    ASSERT_TRUE(QFile::copy(sample, legacy));
    const ImportResult result = LegacyImport::onFirstStart(m_dir.path());
    EXPECT_EQ(result.status, Status::Incompatible);
    EXPECT_TRUE(result.detail.contains(QStringLiteral("Clocks"))) << qPrintable(result.detail);
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("CLOCKS.MDB")});
    QFile original(sample);
    QFile copy(legacy);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    // Compares every byte, since opening the file for import must not change it.
    EXPECT_EQ(original.readAll(), copy.readAll());

    // With a database present the legacy file is not even read.
    QFile(dbPath()).open(QIODevice::WriteOnly);
    // The database file just created is empty, yet its presence is enough. Without it the same
    // folder gave Incompatible above.
    EXPECT_EQ(LegacyImport::onFirstStart(m_dir.path()).status, Status::NothingToImport);
}

TEST_F(LegacyImportTest, UnreadableFileGivesTheOpenFailure) {
    const QString legacy = m_dir.filePath(LegacyImport::kLegacyFileName);
    QFile file(legacy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two pages of 4096 bytes, so the length looks right and the content is what makes the file
    // unreadable.
    file.write(QByteArray(8192, 'x'));
    file.close();
    const ImportResult result = LegacyImport::fromFile(legacy, dbPath());
    EXPECT_EQ(result.status, Status::ReadFailed);
    EXPECT_EQ(result.message(), QStringLiteral("打开数据失败！"));
    EXPECT_EQ(filesLeft(), QStringList{LegacyImport::kLegacyFileName});
}
