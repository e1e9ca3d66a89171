// Files that are not calendars, or broken ones: each is refused as a whole
// with its own message, and nothing is written.
#include <QFile>
#include <QSqlQuery>

#include <sys/stat.h>

#include "ical/IcalFixture.h"

using namespace velmora::ical;

namespace {

class CalendarFileTest : public IcalFixture {};

const QStringList kEvent = {QStringLiteral("BEGIN:VEVENT"), QStringLiteral("SUMMARY:好的"),
                            QStringLiteral("DTSTART:20260310T080000"),
                            QStringLiteral("END:VEVENT")};

// One row is stored before the first import, so a row count that stays at 1 shows both that
// nothing was added and that nothing already there was lost.
TEST_F(CalendarFileTest, BrokenFilesAreRefusedWithTheirMessage) {
    const QByteArray good = calendar(kEvent);
    QByteArray badUtf8 =
        calendar(kEvent + QStringList{s("BEGIN:VEVENT"), s("SUMMARY:坏"),
                                      s("DTSTART:20260310T080000"), s("END:VEVENT")});
    badUtf8.replace("SUMMARY:\xe5\x9d\x8f", "SUMMARY:\xe5\x9d");
    QByteArray huge = calendar({s("BEGIN:VEVENT"), s("SUMMARY:") + QString(10 * 1024 * 1024, u'x'),
                                s("DTSTART:20260310T080000"), s("END:VEVENT")});
    QByteArray nul = good;
    // The length is given because a C string would end at the NUL: 8 bytes of "SUMMARY:" and the
    // NUL make 9.
    nul.replace("SUMMARY:", QByteArray("SUMMARY:\0", 9));
    const struct {
        const char* name;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"truncated", good.left(good.indexOf("END:VEVENT")), "第4行的 BEGIN:VEVENT 没有结束"},
        {"wrong nesting",
         calendar({s("BEGIN:VEVENT"), s("BEGIN:VALARM"), s("END:VEVENT"), s("END:VALARM")}),
         "第6行有误：END:VEVENT 与第5行的 BEGIN:VALARM 不配对"},
        {"a 10 MB property", huge, "太大"},
        {"bad UTF-8", badUtf8, "第9行有误：不是有效的 UTF-8 文本"},
        {"a NUL byte", nul, "含有 NUL 字符"},
        {"not a calendar", QByteArray("hello\r\n"), "第1行有误：内容不在任何 BEGIN/END 之内"},
        {"empty", QByteArray(), "没有 BEGIN:VCALENDAR"},
        {"another component at the top", QByteArray("BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n"),
         "最外层应当是 VCALENDAR"},
        {"END without BEGIN", good + "END:VEVENT\r\n", "之前没有对应的 BEGIN"},
    };
    insertClockRow(store.connection(), {{s("clock_type"), 1}, {s("clock_name"), s("原有")}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportReport report = import(c.data);
        EXPECT_FALSE(report.ok);
        EXPECT_TRUE(report.error.contains(s(c.message))) << report.error.toStdString();
        EXPECT_TRUE(report.importedIds.isEmpty());
        EXPECT_EQ(rowCount(store), 1);
    }
}

TEST_F(CalendarFileTest, FoldedLinesMayCutACharacterAndAByteOrderMarkMayLead) {
    // Folding counts bytes: a continuation line may start inside a character.
    const QByteArray folded =
        "\xEF\xBB\xBF" +
        calendar(kEvent).replace("SUMMARY:\xe5\xa5\xbd", "SUMMARY:\xe5\r\n \xa5\xbd");
    // 好 is E5 A5 BD, and the fold falls after E5. The lines have to be joined before the text is
    // decoded, since neither half is valid UTF-8 alone.
    const ImportReport report = import(folded);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    ASSERT_EQ(report.importedIds.size(), 1);
    EXPECT_EQ(rows(store).constFirst().value(s("clock_name")).toString(), s("好的"));
}

// The two events are equal and have no UID, yet both are imported: equal items in one file are not
// merged.
TEST_F(CalendarFileTest, SeveralCalendarsInOneFileAreAllRead) {
    const ImportReport report = import(calendar(kEvent) + calendar(kEvent));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.importedIds.size(), 2);
}

TEST_F(CalendarFileTest, OnlyARegularFileWithinTheCapIsRead) {
    QByteArray data;
    QString error;
    const QString path = dir.filePath(s("日历.ics"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(calendar(kEvent));
    file.close();
    ASSERT_TRUE(readCalendarFile(path, &data, &error)) << error.toStdString();
    EXPECT_EQ(data, calendar(kEvent));

    EXPECT_FALSE(readCalendarFile(dir.filePath(s("没有.ics")), &data, &error));
    EXPECT_TRUE(error.contains(s("找不到文件")));
    EXPECT_FALSE(readCalendarFile(dir.path(), &data, &error));
    EXPECT_TRUE(error.contains(s("不是普通文件")));
    const QString fifo = dir.filePath(s("pipe"));
    // Nobody writes to this pipe, so an ordinary blocking open for reading would wait for ever.
    // The refusal has to come from the kind of file, before such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(readCalendarFile(fifo, &data, &error));
    EXPECT_TRUE(error.contains(s("不是普通文件")));

    // ReadWrite keeps the content, and the resize pads it with zero bytes to one byte over the
    // cap.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(kMaxCalendarBytes + 1));
    file.close();
    EXPECT_FALSE(readCalendarFile(path, &data, &error));
    EXPECT_TRUE(error.contains(s("太大")));
    // The cap itself is still allowed. Reading looks at the kind and size of the file and not at
    // its content: the zero bytes left as padding would make the import refuse it.
    ASSERT_TRUE(QFile::resize(path, kMaxCalendarBytes));
    EXPECT_TRUE(readCalendarFile(path, &data, &error));
}

}  // namespace
