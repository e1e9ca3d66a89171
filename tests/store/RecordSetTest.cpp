/*
 * Exercises the record sets that the fixture's open store hands out, checking the values read back
 * through the same set and the rows that end up in the table. A new row takes addNew(), then
 * setValue(), then update(); an existing row, opened by ID for updating, goes without addNew().
 * Calls outside that order and values a column does not take are expected to throw DatabaseError,
 * while a query that fails is expected to show as a set that is not open. Each test runs on a
 * fixture object, and so a temporary database, of its own.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/StoredValue.h"

using RecordSetTest = StoreFixture;

TEST_F(RecordSetTest, AddNewThenUpdateStandsOnTheNewRow) {
    RecordSet rs = store.OpenNewClock();
    ASSERT_TRUE(rs.isOpen());
    EXPECT_TRUE(rs.isEmpty());
    rs.addNew();
    rs.setValue(QStringLiteral("clock_name"), QStringLiteral("开会"));
    rs.setValue(QStringLiteral("clock_type"), 1);
    rs.setValue(QStringLiteral("bCalendarType"), true);
    rs.setValue(QStringLiteral("stop_date"), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // Read back before update(): the set has to answer with the value just assigned, though
    // nothing is stored yet.
    EXPECT_EQ(rs.value(QStringLiteral("clock_name")).toString(), QStringLiteral("开会"));
    rs.update();
    EXPECT_FALSE(rs.isEmpty());
    // ID, state and addDate were not assigned above, so after update() the set must show what the
    // database filled in and not just echo the assigned values.
    EXPECT_GT(StoredValue::toInt32(rs.value(QStringLiteral("ID"))), 0);
    EXPECT_EQ(StoredValue::toInt32(rs.value(QStringLiteral("state"))), 0);
    EXPECT_EQ(rs.value(QStringLiteral("bCalendarType")).toLongLong(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("stop_date")).toString(),
              QStringLiteral("2024-05-06 07:08:09"));
    EXPECT_TRUE(StoredValue::toWallTime(rs.value(QStringLiteral("addDate"))).isValid());
}

TEST_F(RecordSetTest, UpdateChangesOnlyTheCurrentRow) {
    const int a = insertClock({{QStringLiteral("clock_name"), QStringLiteral("a")}});
    const int b = insertClock({{QStringLiteral("clock_name"), QStringLiteral("b")}});
    {
        RecordSet rs = store.OpenClockById(a, ClockStore::Access::Updatable);
        ASSERT_FALSE(rs.isEmpty());
        rs.setValue(QStringLiteral("clock_name"), QStringLiteral("A"));
        // A null QVariant is accepted for this column, unlike the invalid dates in
        // MisuseRaisesADatabaseError.
        rs.setValue(QStringLiteral("warm_voice"), QVariant());
        rs.update();
        EXPECT_EQ(rs.value(QStringLiteral("clock_name")).toString(), QStringLiteral("A"));
        EXPECT_EQ(StoredValue::toInt32(rs.value(QStringLiteral("ID"))), a);
    }
    // The updating set is gone with its block. Both rows are now read through new sets, so an
    // update that reached beyond row a would show as a changed name in b.
    EXPECT_EQ(column(a, QStringLiteral("clock_name")).toString(), QStringLiteral("A"));
    EXPECT_EQ(column(b, QStringLiteral("clock_name")).toString(), QStringLiteral("b"));
}

TEST_F(RecordSetTest, MisuseRaisesADatabaseError) {
    insertClock({{QStringLiteral("clock_name"), QStringLiteral("a")}});
    RecordSet readOnly = store.OpenPendingClocks();
    ASSERT_FALSE(readOnly.isEmpty());
    EXPECT_THROW(readOnly.value(QStringLiteral("no_such_column")), DatabaseError);
    EXPECT_THROW(readOnly.setValue(QStringLiteral("clock_name"), 1), DatabaseError);
    EXPECT_THROW(readOnly.addNew(), DatabaseError);
    // The one inserted row is the whole result, so a single step leaves the set open but without a
    // current row to read.
    readOnly.moveNext();
    EXPECT_TRUE(readOnly.atEnd());
    EXPECT_THROW(readOnly.value(QStringLiteral("clock_name")), DatabaseError);
    readOnly.close();
    EXPECT_THROW(readOnly.value(QStringLiteral("clock_name")), DatabaseError);

    RecordSet empty = store.OpenNewClock();
    EXPECT_THROW(empty.setValue(QStringLiteral("clock_name"), 1), DatabaseError);  // no row yet
    EXPECT_THROW(empty.update(), DatabaseError);
    empty.addNew();
    // An invalid date is refused whichever type carries it: a null QDateTime, a default WallTime,
    // or a text naming a day that does not exist.
    EXPECT_THROW(empty.setValue(QStringLiteral("stop_date"), QDateTime()), DatabaseError);
    EXPECT_THROW(empty.setValue(QStringLiteral("stop_date"), WallTime()), DatabaseError);
    EXPECT_THROW(empty.setValue(QStringLiteral("stop_date"), QStringLiteral("2024-02-30 08:00:00")),
                 DatabaseError);
    // 2024 is a leap year, so 29 February passes. The text comes in with a T and is read back with
    // a space.
    EXPECT_NO_THROW(
        empty.setValue(QStringLiteral("start_time"), QStringLiteral("2024-02-29T08:00:00")));
    EXPECT_EQ(empty.value(QStringLiteral("start_time")).toString(),
              QStringLiteral("2024-02-29 08:00:00"));
    EXPECT_THROW(empty.setValue(QStringLiteral("ID"), 5), DatabaseError);
    EXPECT_THROW(empty.setValue(QStringLiteral("nope"), 5), DatabaseError);
    EXPECT_NO_THROW(empty.update());  // every column from its default
}

TEST_F(RecordSetTest, AFailedQueryGivesASetThatIsNotOpen) {
    // The table is empty, so ID 1 matches nothing. The query itself succeeds, which gives an open
    // set that is at its end from the start.
    RecordSet rs = store.OpenClockById(1, ClockStore::Access::ReadOnly);
    EXPECT_TRUE(rs.isOpen());
    EXPECT_TRUE(rs.isEmpty());
    EXPECT_TRUE(rs.atEnd());
    rs.close();
    store.Close();
    // With the store closed, failure is reported through the results, a set that is not open and a
    // false, and not through an exception.
    EXPECT_FALSE(store.OpenPendingClocks().isOpen());
    EXPECT_FALSE(store.MarkClockDone(1));
}

// After a row with the largest 32-bit ID (an imported one, say) SQLite would
// number the next row past the range IDs are read in, and the task would be
// skipped at the next load: new rows take free IDs inside the range.
TEST_F(RecordSetTest, NewRowsAfterTheLargestIdStayInsideTheIdRange) {
    insertClockRow(store.connection(), {{QStringLiteral("ID"), 2147483647},
                                        {QStringLiteral("clock_name"), QStringLiteral("导入")}});
    insertClockRow(store.connection(), {{QStringLiteral("ID"), 1},
                                        {QStringLiteral("clock_name"), QStringLiteral("一")}});
    QList<qint32> ids;
    for (int i = 0; i < 2; ++i) {
        RecordSet rs = store.OpenNewClock();
        rs.addNew();
        rs.setValue(QStringLiteral("clock_name"), QStringLiteral("新"));
        rs.update();
        // The 64-bit number goes into the failure message because an ID outside the 32-bit range
        // has no other form to be shown in.
        const std::optional<qint32> id = StoredValue::toRowId(rs.value(QStringLiteral("ID")));
        ASSERT_TRUE(id.has_value()) << rs.value(QStringLiteral("ID")).toLongLong();
        ids << *id;
    }
    // 1 and 2147483647 are taken, so the first pass gets 2; the second finds 2 stored as well and
    // gets 3.
    EXPECT_EQ(ids, (QList<qint32>{2, 3}));
}
