/*
 * Reads real Access files with MdbDatabase::read() and compares tables, column types and values
 * with what the fixtures are known to hold. A test first checks ok(), then fetches a table by name
 * and looks at its cells through cell(). A NULL arrives as an invalid QVariant, and a date as an
 * OLE day number that oleDateText() turns into text. Tests that hold for several files take the
 * file name as their parameter.
 */
#include <gtest/gtest.h>

#include <QMap>

#include "MdbFixtures.h"
#include "alarmdesk/store/mdb/MdbDatabase.h"
#include "alarmdesk/store/mdb/OleDate.h"

using namespace alarmdesk::legacy;

namespace {

// Looks a value up by column name. An unknown name returns an invalid QVariant, which looks just
// like NULL, so the check on the index is what makes a misspelt name fail the test.
QVariant cell(const MdbTable& table, int row, const char* column) {
    const int index = table.columnIndex(QString::fromLatin1(column));
    EXPECT_GE(index, 0) << column;
    return index < 0 ? QVariant() : table.rows.at(row).at(index);
}

}  // namespace

TEST(MdbDatabase, ReadsCompressedUnicodeText) {
    MDB_FIXTURE_OR_SKIP(path, "testUnicodeCompV2003.mdb");
    const MdbDatabase db = MdbDatabase::read(path);
    ASSERT_TRUE(db.ok());
    const MdbTable* table = db.table(QStringLiteral("TABLE"));  // names ignore case
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows.size(), 8);

    // Keyed by ID so that the test does not depend on the order in which rows are stored.
    QMap<int, QString> byId;
    for (int r = 0; r < table->rows.size(); ++r) {
        byId.insert(cell(*table, r, "ID").toInt(), cell(*table, r, "Unicode").toString());
    }
    EXPECT_EQ(byId.value(1), QStringLiteral("only ascii chars"));
    EXPECT_EQ(byId.value(5), QStringLiteral("漢字仮名交じり文"));
    EXPECT_EQ(byId.value(7), QStringLiteral("ümlaut"));
    // Holds U+0001 to U+00FF, 255 characters. These are the ones whose upper UTF-16 byte is zero,
    // so a wrong step in expanding compressed text, or a detour through a code page, would alter
    // some of them.
    QString everyByte;
    for (char16_t c = 1; c <= 0xFF; ++c) {
        everyByte.append(QChar(c));
    }
    EXPECT_EQ(byId.value(8), everyByte);
}

class EveryTypeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryTypeTest, ReadsEveryColumnTypeAndNull) {
    MDB_FIXTURE_OR_SKIP(path, GetParam());
    const MdbDatabase db = MdbDatabase::read(path);
    ASSERT_TRUE(db.ok()) << qPrintable(mdbReadErrorText(db.error()));
    const MdbTable* table = db.table(QStringLiteral("MSP_PROJECTS"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columns.size(), 74);
    ASSERT_EQ(table->rows.size(), 1);

    // Counting the types checks all 74 columns without listing them: 6 + 12 + 12 + 9 + 22 + 10 + 2
    // + 1 = 74.
    QMap<int, int> typeCounts;
    for (const MdbColumn& column : table->columns) {
        ++typeCounts[column.type];
    }
    const QMap<int, int> expected{{kMdbLong, 6},   {kMdbInteger, 12}, {kMdbText, 12},
                                  {kMdbMemo, 9},   {kMdbBool, 22},    {kMdbDateTime, 10},
                                  {kMdbDouble, 2}, {kMdbOle, 1}};
    EXPECT_EQ(typeCounts, expected);

    int nulls = 0;
    for (const QVariant& value : table->rows[0]) {
        nulls += value.isValid() ? 0 : 1;
    }
    // An exact count catches both a NULL read as empty text or zero and a real value lost as NULL.
    EXPECT_EQ(nulls, 14);

    EXPECT_EQ(cell(*table, 0, "PROJ_ID").typeId(), QMetaType::Int);
    EXPECT_EQ(cell(*table, 0, "PROJ_ID").toInt(), 1);
    EXPECT_EQ(cell(*table, 0, "PROJ_OPT_MINUTES_PER_WEEK").toInt(), 2400);
    EXPECT_EQ(cell(*table, 0, "PROJ_OPT_CURRENCY_DIGITS").toInt(), 2);
    EXPECT_EQ(cell(*table, 0, "PROJ_NAME").toString(), QStringLiteral("Project1"));
    EXPECT_EQ(cell(*table, 0, "PROJ_OPT_CURRENCY_SYMBOL").toString(), QStringLiteral("£"));
    EXPECT_EQ(cell(*table, 0, "PROJ_DATA_SOURCE").toString(),
              QStringLiteral("Z:\\temp\\Project1.mpd"));
    const QString memo = cell(*table, 0, "PROJ_PROP_AUTHOR").toString();
    // Longer than the 255 characters an Access text column can hold, so the memo has to be read as
    // long text without being cut.
    EXPECT_EQ(memo.size(), 348);
    EXPECT_TRUE(memo.startsWith(QStringLiteral("Jon Iles this is a")));
    EXPECT_EQ(cell(*table, 0, "PROJ_INFO_CAL_NAME").toString(), QStringLiteral("Standard"));
    EXPECT_EQ(cell(*table, 0, "PROJ_OPT_CALC_ACT_COSTS"), QVariant(true));
    EXPECT_EQ(cell(*table, 0, "PROJ_OPT_MULT_CRITICAL_PATHS"), QVariant(false));
    EXPECT_EQ(cell(*table, 0, "PROJ_OPT_DEF_OVT_RATE"), QVariant(0.0));
    EXPECT_EQ(oleDateText(cell(*table, 0, "PROJ_INFO_CURRENT_DATE").toDouble()),
              QStringLiteral("2006-02-03 08:00:00"));
    // A time of day is stored with a full date, so the date part appears here too.
    EXPECT_EQ(oleDateText(cell(*table, 0, "PROJ_OPT_DEF_FINISH_TIME").toDouble()),
              QStringLiteral("2006-02-03 17:00:00"));
    EXPECT_EQ(oleDateText(cell(*table, 0, "PROJ_CREATION_DATE_EX").toDouble()),
              QStringLiteral("2006-02-03 22:11:05"));
    // At 4096 bytes a page this value needs at least six pages, so it tests that the pieces are
    // joined completely.
    EXPECT_EQ(cell(*table, 0, "RESERVED_BINARY_DATA").toByteArray().size(), 22970);
    for (const char* nullColumn :
         {"PROJ_PROP_CATEGORY", "PROJ_PROJECT", "PROJ_TYPE", "PROJ_INFO_STATUS_DATE"}) {
        EXPECT_FALSE(cell(*table, 0, nullColumn).isValid()) << nullColumn;
    }
}

INSTANTIATE_TEST_SUITE_P(Jet4, EveryTypeTest,
                         ::testing::Values("test2V2000.mdb", "test2V2003.mdb"));

class PasswordFileTest : public ::testing::TestWithParam<const char*> {};

// read() is given no password, and the rows must still come back, here in their stored order.
TEST_P(PasswordFileTest, OpensWithoutThePassword) {
    MDB_FIXTURE_OR_SKIP(path, GetParam());
    const MdbDatabase db = MdbDatabase::read(path);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db.tableNames(), QStringList{QStringLiteral("Table1")});
    const MdbTable* table = db.table(QStringLiteral("Table1"));
    ASSERT_NE(table, nullptr);
    QStringList data;
    for (int r = 0; r < table->rows.size(); ++r) {
        data.append(cell(*table, r, "Data").toString());
    }
    EXPECT_EQ(data,
              (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
}

INSTANTIATE_TEST_SUITE_P(Jet4, PasswordFileTest,
                         ::testing::Values("V2000_with-password.mdb", "V2003_with-password.mdb"));

// Asking for a table the file lacks is not an error: ok() holds, no table is loaded and table()
// returns null. tableNames() still lists what the file contains, so a caller can tell a missing
// table from an unreadable file.
TEST(MdbDatabase, ReadsOnlyTheTablesAskedFor) {
    MDB_FIXTURE_OR_SKIP(path, "V2003_with-password.mdb");
    const MdbDatabase db = MdbDatabase::read(path, {QStringLiteral("Clocks")});
    ASSERT_TRUE(db.ok());
    EXPECT_TRUE(db.tables().isEmpty());
    EXPECT_EQ(db.table(QStringLiteral("Clocks")), nullptr);
    EXPECT_EQ(db.tableNames(), QStringList{QStringLiteral("Table1")});
}
