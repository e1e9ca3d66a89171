// The built program's sub-commands as a user runs them: on Clocks.db when no
// copy runs, through the running copy's service when one does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "alarmdesk/cli/ListFormat.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ical/TaskCalendar.h"
#include "alarmdesk/store/ClockStore.h"
#include "service/PrivateBus.h"
#include "support/FileFaults.h"
#include "support/Wait.h"
#include "ui/ProgramProcess.h"

namespace {

// Every command is a process of its own, so one command's effect reaches the next through the data
// folder or through a running copy, not through this object.
class CommandLineTest : public ::testing::Test {
protected:
    CommandRun alarmdesk(const QStringList& arguments) {
        return runCommand(alarmdeskPath(), arguments, environment);
    }

    // Runs an add that must succeed; the new task's ID.
    int add(const QStringList& arguments) {
        const CommandRun run = alarmdesk(QStringList{QStringLiteral("add")} + arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The pattern spans the whole output, so an extra line or a missing newline fails the
        // match. Without a match the returned ID is 0.
        static const QRegularExpression added(QStringLiteral(R"(^已添加任务 (-?\d+)\n$)"));
        const QRegularExpressionMatch m = added.match(run.out);
        EXPECT_TRUE(m.hasMatch()) << run.out.toStdString();
        return m.captured(1).toInt();
    }

    // Reads through the program itself, so a test sees what a user would see, with or without a
    // running copy. Output that is not JSON gives an empty array.
    QJsonArray listed() {
        const CommandRun run = alarmdesk({QStringLiteral("list"), QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).array();
    }

    // An ID that is not listed gives an empty object; its values read as empty strings, so a
    // caller's comparison fails instead of crashing.
    QJsonObject listedTask(int id) {
        for (const QJsonValue& task : listed()) {
            if (task.toObject().value(QStringLiteral("id")).toInt() == id) {
                return task.toObject();
            }
        }
        return {};
    }

    // The path alone; the file is there once a command has had to make it.
    QString database() const { return folders.dataFolder() + QStringLiteral("/Clocks.db"); }

    // A calendar file with an ordinary event, a daily program and a daily
    // restart without warning (the last two in the program's own properties).
    QString plantedCalendar() const {
        const QString path = folders.path("cache") + QStringLiteral("/planted.ics");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
            "BEGIN:VEVENT\r\nSUMMARY:dentist\r\nDTSTART:20300310T100000\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nSUMMARY:backup\r\nDTSTART:20300302T030000\r\n"
            "X-VELMORA-KIND:PROGRAM\r\nX-VELMORA-RULE:DAILY\r\n"
            "X-VELMORA-PROGRAM:/tmp/run.sh\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nSUMMARY:restart\r\nDTSTART:20300302T030000\r\n"
            "X-VELMORA-KIND:POWEROFF\r\nX-VELMORA-RULE:DAILY\r\n"
            "X-VELMORA-POWEROFF:RESTART\r\nX-VELMORA-WARN:0\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n");
        // The file is closed as it goes out of scope here, so its bytes are written before another
        // process imports it.
        return path;
    }

    // The kinds `list` shows, in ID order.
    QStringList listedKinds() {
        QStringList kinds;
        for (const QJsonValue& task : listed()) {
            kinds << task.toObject().value(QStringLiteral("kind")).toString();
        }
        return kinds;
    }

    // `import` of the planted calendar without and then with --allow-programs.
    void importPlantedTwice() {
        const QString path = plantedCalendar();
        const CommandRun plain = alarmdesk({QStringLiteral("import"), path});
        EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
        // The counts are split by kind: one alarm is taken, and the program and the restart are
        // skipped, which is still exit status 0.
        EXPECT_TRUE(plain.out.startsWith(
            QStringLiteral("已导入 1 个任务。其中闹钟 1 个。\n"
                           "跳过 1 个执行程序任务、1 个关机任务（需要 --allow-programs）。\n")))
            << plain.out.toStdString();
        // Compares the whole list, so the caller must start with no open tasks.
        EXPECT_EQ(listedKinds(), QStringList{QStringLiteral("alarm")});

        const CommandRun allowed =
            alarmdesk({QStringLiteral("import"), QStringLiteral("--allow-programs"), path});
        EXPECT_EQ(allowed.exitCode, 0) << allowed.err.toStdString();
        EXPECT_EQ(allowed.out,
                  QStringLiteral("已导入 3 个任务。其中闹钟 1 个，执行程序 1 个，关机 1 个。\n"));
        // Importing again does not merge: the alarm of the first import stays beside its second
        // copy, which makes 1 + 3 = 4 tasks.
        EXPECT_EQ(listedKinds(),
                  (QStringList{QStringLiteral("alarm"), QStringLiteral("alarm"),
                               QStringLiteral("program"), QStringLiteral("poweroff")}));
    }

    // Must be declared before the environment, whose initializer calls it.
    ProgramFolders folders;
    QProcessEnvironment environment = folders.environment(QStringLiteral("offscreen"));
};

// Takes three tasks of different schedules through list, postpone, complete, show and delete. The
// steps build on each other: the counts and times expected later depend on the earlier commands.
TEST_F(CommandLineTest, WithoutARunningCopyCommandsWorkOnTheDataFile) {
    const int meeting = add({QStringLiteral("--title"), QStringLiteral("开会"),
                             QStringLiteral("--date"), QStringLiteral("2030-03-01 09:30")});
    const int daily =
        add({QStringLiteral("--title"), QStringLiteral("起床"), QStringLiteral("--repeat"),
             QStringLiteral("daily"), QStringLiteral("--time"), QStringLiteral("07:00")});
    const int lunar = add({QStringLiteral("--title"), QStringLiteral("腊八"),
                           QStringLiteral("--calendar"), QStringLiteral("lunar"),
                           QStringLiteral("--date"), QStringLiteral("2030 腊月 初八 08:00")});
    ASSERT_TRUE(QFile::exists(database()));
    EXPECT_EQ(listed().size(), 3);
    EXPECT_EQ(listedTask(meeting).value(QStringLiteral("next")).toString(),
              QStringLiteral("2030-03-01 09:30:00"));
    EXPECT_EQ(listedTask(daily).value(QStringLiteral("schedule")).toString(),
              QStringLiteral("[每天]07:00:00"));
    // 2030 腊月初八 is 2031-01-01.
    EXPECT_EQ(listedTask(lunar).value(QStringLiteral("next")).toString(),
              QStringLiteral("2031-01-01 08:00:00"));

    // The table's columns line up, however wide their characters.
    const CommandRun table = alarmdesk({QStringLiteral("list")});
    ASSERT_EQ(table.exitCode, 0);
    const QStringList lines = table.out.split(u'\n', Qt::SkipEmptyParts);
    // One heading line and three tasks.
    ASSERT_EQ(lines.size(), 4);
    for (const QString& line : lines) {
        // Finds where the last column starts: after the last pair of spaces. The single space
        // inside a time such as 2030-03-01 09:30:00 does not count as a gap. The text before it
        // must be as wide on screen as the text before the heading 下次到期; character counts would
        // differ, since a Chinese character takes two columns.
        const qsizetype next = line.lastIndexOf(QStringLiteral("  ")) + 2;
        EXPECT_EQ(alarmdesk::cli::format::displayWidth(line.left(next)),
                  alarmdesk::cli::format::displayWidth(
                      lines.first().left(lines.first().indexOf(QStringLiteral("下次到期")))))
            << line.toStdString();
    }

    // Thirty minutes after 09:30 is 10:00, and the stored time must move with it.
    const CommandRun postponed =
        alarmdesk({QStringLiteral("postpone"), QString::number(meeting), QStringLiteral("30")});
    EXPECT_EQ(postponed.exitCode, 0) << postponed.err.toStdString();
    EXPECT_EQ(listedTask(meeting).value(QStringLiteral("next")).toString(),
              QStringLiteral("2030-03-01 10:00:00"));
    EXPECT_EQ(alarmdesk({QStringLiteral("complete"), QString::number(meeting)}).exitCode, 0);
    // A completed task leaves the list but can still be shown by its ID.
    const CommandRun shown =
        alarmdesk({QStringLiteral("show"), QString::number(meeting), QStringLiteral("--json")});
    EXPECT_EQ(QJsonDocument::fromJson(shown.out.toUtf8())
                  .object()
                  .value(QStringLiteral("state"))
                  .toString(),
              QStringLiteral("done"));
    EXPECT_EQ(alarmdesk({QStringLiteral("delete"), QString::number(daily)}).exitCode, 0);
    // Of the three tasks one is completed and one deleted, so the lunar one remains.
    EXPECT_EQ(listed().size(), 1);
    // Never the window's guard.
    EXPECT_FALSE(QFile::exists(folders.lockFile()));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct BadInput {
    const char* name;
    QStringList arguments;
    const char* message;  // part of the one line
};

// The fixture is already a GoogleTest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadInputTest : public CommandLineTest, public ::testing::WithParamInterface<BadInput> {};

// Holds the data folder against its state before the command: the database's bytes and the names
// of the files beside it must be unchanged.
TEST_P(BadInputTest, IsOneLineExitStatusTwoAndNothingWritten) {
    // Makes the data file, so that there are bytes to compare and the bad command meets an
    // existing database.
    add({QStringLiteral("--title"), QStringLiteral("开会"), QStringLiteral("--date"),
         QStringLiteral("2030-03-01 09:30")});
    QFile file(database());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The names are kept too, because a new file beside the database would not show in its bytes.
    const QStringList filesBefore = QDir(folders.dataFolder()).entryList(QDir::Files);

    const CommandRun run = alarmdesk(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.endsWith(u'\n'));
    // Together with the newline at the end, a count of one means a single complete line.
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().message))) << run.err.toStdString();

    // The same object can be opened again because it was closed above; reading starts at the
    // beginning.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(folders.dataFolder()).entryList(QDir::Files), filesBefore);
}

// Decodes the literals as UTF-8, which the Chinese arguments need.
QStringList args(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* item : list) {
        result << QString::fromUtf8(item);
    }
    return result;
}

// The cases range from words the parser does not know, through values out of range, to tasks that
// do not exist. The two sounds are things that exist but are no ordinary file: a device that never
// ends and a folder. The ninth lunar month of 2024 has 29 days, so its 三十 is a well-formed date
// that does not exist. Each message is a fragment, so a case need not repeat the full line.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInput{"UnknownCommand", args({"frobnicate"}), "不认识的命令：frobnicate"},
        BadInput{"UnknownOption", args({"add", "--colour", "red"}), "不认识的选项：colour"},
        BadInput{"NoTitle", args({"add", "--date", "2030-03-01 09:30"}), "请填写任务标题"},
        BadInput{"Past", args({"add", "--title", "x", "--date", "2020-01-01 00:00"}),
                 "时间不能早于当前!"},
        BadInput{"DateSpelling", args({"add", "--title", "x", "--date", "明天"}), "日期时间应写成"},
        BadInput{
            "NoSuchLunarDay",
            args({"add", "--title", "x", "--calendar", "lunar", "--date", "2024 九月 三十 08:00"}),
            "所选农历日期不存在，请重新选择"},
        BadInput{"IntervalZero",
                 args({"add", "--title", "x", "--repeat", "interval", "--every", "0"}),
                 "间隔时间不能小于1分钟!"},
        BadInput{
            "SoundNeverEnds",
            args({"add", "--title", "x", "--date", "2030-01-01 00:00", "--sound", "/dev/zero"}),
            "提示音不是普通的声音文件，请重新选择：/dev/zero"},
        BadInput{"SoundAFolder",
                 args({"add", "--title", "x", "--date", "2030-01-01 00:00", "--sound", "/"}),
                 "提示音不是普通的声音文件，请重新选择：/"},
        BadInput{"ProgramMissing",
                 args({"add", "--kind", "program", "--title", "x", "--date", "2030-01-01 00:00"}),
                 "请选择目标程序"},
        BadInput{"TwiceGiven",
                 args({"add", "--title", "a", "--title", "b", "--date", "2030-01-01 00:00"}),
                 "只能给一次"},
        BadInput{"UnknownTask", args({"delete", "999"}), "任务 999 不存在或已删除"},
        BadInput{"CompleteUnknown", args({"complete", "999"}), "不存在"},
        BadInput{"PostponeZero", args({"postpone", "1", "0"}), "延时的分钟数应在"},
        BadInput{"PostponeWithoutMinutes", args({"postpone", "1"}), "参数个数不对"},
        BadInput{"IdNotANumber", args({"show", "abc"}), "任务编号应是整数：abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading commands must not create the database as a side effect.
TEST_F(CommandLineTest, WithoutADataFileListsAreEmptyAndNoFileIsMade) {
    const CommandRun list = alarmdesk({QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(list.out.toUtf8()).array().size(), 0);
    // With no data file the ID cannot exist, so this is bad input like any unknown task, and it
    // must not make the file either.
    EXPECT_EQ(alarmdesk({QStringLiteral("delete"), QStringLiteral("1")}).exitCode, 2);
    EXPECT_FALSE(QFile::exists(database()));
    const CommandRun help = alarmdesk({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("用法："))) << help.out.toStdString();
}

// The calendar files are the calendar library's: the command passes its
// answer through, failures included.
TEST_F(CommandLineTest, ExportAndImportPassTheLibrarysAnswerThrough) {
    // Gives the library a database with one task, so the export fails for its unknown ID and not
    // for want of data.
    add({QStringLiteral("--title"), QStringLiteral("开会"), QStringLiteral("--date"),
         QStringLiteral("2030-03-01 09:30")});
    const QString target = folders.path("cache") + QStringLiteral("/tasks.ics");
    const CommandRun exported =
        alarmdesk({QStringLiteral("export"), target, QStringLiteral("424242")});
    const QString garbage = folders.path("cache") + QStringLiteral("/garbage.ics");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Readable text that is no calendar, so the import has to fail on the content.
    file.write("not a calendar\n");
    file.close();
    const CommandRun imported = alarmdesk({QStringLiteral("import"), garbage});

    // What the library itself answers on the same data.
    ClockStore store;
    // Opened after both commands have ended, on the same database they used.
    ASSERT_TRUE(store.OpenDatabase(folders.dataFolder()));
    QByteArray data;
    QString exportError;
    // The expected text is taken from the library and not written out here, so a new wording there
    // does not break this test.
    EXPECT_FALSE(velmora::ical::exportTasks(store, {424242}, &data, &exportError));
    QString importError;
    // The garbage may be refused while reading or while importing; whichever step refuses it
    // supplies the expected error.
    if (velmora::ical::readCalendarFile(garbage, &data, &importError)) {
        ManualClock clock;
        importError = velmora::ical::importTasks(store, data, {}, clock).error;
    }
    store.Close();

    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_EQ(exported.err, QStringLiteral("alarmdesk: ") + exportError + u'\n');
    // A failed export must not leave an empty or partial target.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_EQ(imported.err, QStringLiteral("alarmdesk: ") + importError + u'\n');
    // The task added at the start is still the only one, so the failed import added nothing.
    EXPECT_EQ(listed().size(), 1);
}

// An export that cannot be written is never "已导出": exit status 1, the
// file and the reason on the standard error, the old file byte for byte.
class FailedExportTest : public CommandLineTest {
protected:
    // Adds a task first, so that an export has something to write, then prepares a folder with an
    // old file in it.
    void SetUp() override {
        add({QStringLiteral("--title"), QStringLiteral("开会"), QStringLiteral("--date"),
             QStringLiteral("2030-03-01 09:30")});
        useFolder(folders.path("cache") + QStringLiteral("/exports"));
    }

    // Makes the folder current and plants the old file there. A test may call it again to move to
    // another file system; the checks below then follow the new folder.
    void useFolder(const QString& folder) {
        m_folder = folder;
        m_target = folder + QStringLiteral("/tasks.ics");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile old(m_target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(m_old);
    }

    // Takes the environment as an argument so that a test can put faults into this one command and
    // leave the fixture's other commands alone.
    CommandRun exportTo(const QString& target, const QProcessEnvironment& env) {
        return runCommand(alarmdeskPath(), {QStringLiteral("export"), target}, env);
    }

    // Compares the whole error output, so a second line or a missing file name fails as well.
    void expectFailed(const CommandRun& run, const QString& target, const QString& reason) {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, QStringLiteral("alarmdesk: 无法写入 %1：%2\n").arg(target, reason));
    }

    // Hidden entries are listed too, so a temporary file left over from the failed save would show
    // up beside tasks.ics.
    void expectOldFileAlone() {
        QFile old(m_target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), m_old);
        EXPECT_EQ(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("tasks.ics")});
    }

    // Builds the reason from the error number, as the system words it, instead of spelling it out.
    static QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

    // A calendar without any task, so it differs from what a successful export of the added task
    // writes.
    const QByteArray m_old = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    QString m_folder;
    QString m_target;
};

TEST_F(FailedExportTest, EachFailingCallOfTheSaveKeepsTheOldFile) {
    // Pairs a fault with the error the message must give. The faults cover the steps of a save
    // from opening to renaming; the one for writes names no error and stands for a full disk.
    const struct {
        const char* fault;
        int error;
    } cases[] = {{"open:1:EACCES", EACCES},
                 {"write:*", ENOSPC},
                 {"fsync:1:EIO", EIO},
                 {"close:1:EIO", EIO},
                 {"rename:1:EIO", EIO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // A fresh copy for each case, so the faults of one do not carry over into the next.
        QProcessEnvironment env = environment;
        // Limited to the export folder, which keeps the faults away from the database the command
        // has to read.
        velmora::test::addFileFaults(env, QString::fromLatin1(c.fault), {m_folder});
        expectFailed(exportTo(m_target, env), m_target, reasonOf(c.error));
        expectOldFileAlone();
    }
    // Without faults the same command writes the file and says so.
    const CommandRun written = exportTo(m_target, environment);
    // Shows that the failures above came from the faults and not from the command or its target.
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringLiteral("已导出到 %1\n").arg(m_target));
}

// A real full disk: a small tmpfs (mounting needs root).
TEST_F(FailedExportTest, OntoAFullDiskKeepsTheOldFile) {
    // 64 * 1024 bytes, 64 KiB, small enough to fill quickly.
    const velmora::test::SmallFileSystem disk(64 * 1024);
    // Without the right to mount, the test is skipped with the reason and does not count as
    // failed.
    if (!disk.isMounted()) {
        GTEST_SKIP() << "no small file system to fill (run as root): "
                     << disk.whyNot().toStdString();
    }
    // Must come before the disk is filled, since planting the old file needs room.
    useFolder(disk.path() + QStringLiteral("/exports"));
    ASSERT_TRUE(disk.fill());
    // No fault is injected here: the error comes from the file system itself.
    expectFailed(exportTo(m_target, environment), m_target, reasonOf(ENOSPC));
    expectOldFileAlone();
}

// Only things made inside the test's folder: an export gone wrong as root
// would replace a real device.
TEST_F(FailedExportTest, OntoSomethingThatIsNotAFileIsRefused) {
    QStringList targets{m_folder, m_folder + QStringLiteral("/pipe")};
    // Opening a pipe for writing waits for a reader, and this one has none, so a command that
    // simply opened it would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(targets.last()).constData(), 0600), 0);
    // A device like /dev/full, where making one is allowed (root).
    const QString device = m_folder + QStringLiteral("/full");
    // Making a device node needs privileges; where that fails, the folder and the pipe are still
    // tested.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        targets << device;
    }
    for (const QString& target : std::as_const(targets)) {
        SCOPED_TRACE(target.toStdString());
        expectFailed(exportTo(target, environment), target,
                     QStringLiteral("不是普通文件，不能写入"));
        // A save that renames a new file over its target would turn the pipe or device into an
        // ordinary file.
        EXPECT_FALSE(QFileInfo(target).isFile());
    }
}

// The same steps run again through the service in the last test, so both ways must answer alike.
TEST_F(CommandLineTest, WithoutARunningCopyProgramsAreImportedOnlyWhenAllowed) {
    importPlantedTwice();
}

// Many adds at once, no copy running: each waits for the others' locks and
// succeeds, whether the file is missing (one of them makes it) or of an older
// layout (one of them upgrades it).
TEST_F(CommandLineTest, TwentyAddsAtOnceAllSucceed) {
    constexpr int kAdds = 20;
    // The first round starts without a database, the second with one taken back to an older
    // layout.
    for (const bool olderFile : {false, true}) {
        SCOPED_TRACE(olderFile ? "older file" : "no file");
        // Also drops what the first round added, so the counts of the second start afresh.
        QFile::remove(database());
        int before = 0;
        if (olderFile) {
            // Makes a database of the current layout, which the statements below then take back.
            add({QStringLiteral("--title"), QStringLiteral("旧"), QStringLiteral("--repeat"),
                 QStringLiteral("daily"), QStringLiteral("--time"), QStringLiteral("07:00")});
            {
                // The inner block ends the query and the connection object before removeDatabase,
                // which Qt requires: removing a connection still in use leaves it broken and
                // prints a warning.
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
                db.setDatabaseName(database());
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                // Removes the trigger and the table clock_handled, sets the version number back to
                // 1 and returns the journal to SQLite's DELETE mode. The task itself stays in the
                // file.
                for (const char* statement :
                     {"drop trigger clock_handled_follows", "drop table clock_handled",
                      "PRAGMA user_version = 1", "PRAGMA journal_mode = DELETE"}) {
                    ASSERT_TRUE(q.exec(QString::fromLatin1(statement))) << statement;
                }
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("older"));
            before = 1;
        }
        // Held by pointer because a QProcess can be neither copied nor moved.
        std::vector<std::unique_ptr<QProcess>> adds;
        for (int i = 0; i < kAdds; ++i) {
            auto& process = adds.emplace_back(std::make_unique<QProcess>());
            process->setProcessEnvironment(environment);
            // Returns without waiting for the program to end, so the adds overlap.
            process->start(alarmdeskPath(), {QStringLiteral("add"), QStringLiteral("--title"),
                                             QStringLiteral("同时%1").arg(i),
                                             QStringLiteral("--repeat"), QStringLiteral("daily"),
                                             QStringLiteral("--time"), QStringLiteral("08:00")});
        }
        QSet<QString> answers;
        for (auto& process : adds) {
            // Allows a minute, since a process may have to wait for the others' locks before its
            // own turn.
            ASSERT_TRUE(process->waitForFinished(60000));
            const QString err = QString::fromUtf8(process->readAllStandardError());
            EXPECT_EQ(process->exitCode(), 0) << err.toStdString();
            // The answer holds the new ID, so two adds given the same ID would fall together in
            // the set.
            answers.insert(QString::fromUtf8(process->readAllStandardOutput()));
        }
        EXPECT_EQ(answers.size(), kAdds);  // twenty different IDs
        // 0 + 20 without a file, 1 + 20 = 21 with the older one, whose task must survive the
        // upgrade.
        EXPECT_EQ(listed().size(), before + kAdds);
    }
}

// One running copy serves the whole test. After each change the test asks the service directly as
// well as the command, so it sees what the copy itself holds.
TEST_F(CommandLineTest, WithARunningCopyCommandsGoThroughItsService) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isReady());
    // Has to be set before the copy and the commands start, because they find each other through
    // this bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(alarmdeskPath(), {QStringLiteral("-hide")});
    // Waits up to 30 seconds for the service to answer; commands run before that would not find
    // the copy.
    ASSERT_TRUE(velmora::test::waitUntil(
        [&] { return callService(bus.address(), QStringLiteral("ListTasks"), {}).exitCode == 0; },
        30000));

    // Years away: the copy's scheduler runs on the real clock.
    const int id = add({QStringLiteral("--title"), QStringLiteral("起床"), QStringLiteral("--date"),
                        QStringLiteral("2030-03-01 07:00")});
    // The running copy holds it: the command went through its service.
    const CommandRun inMemory = callService(bus.address(), QStringLiteral("ListTasks"), {});
    EXPECT_TRUE(inMemory.out.contains(QStringLiteral("'起床'"))) << inMemory.out.toStdString();
    EXPECT_EQ(listedTask(id).value(QStringLiteral("title")).toString(), QStringLiteral("起床"));

    // A missing title is refused with the same status and the same single line as without a
    // running copy.
    const CommandRun refused = alarmdesk(
        {QStringLiteral("add"), QStringLiteral("--date"), QStringLiteral("2030-01-01 00:00")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, QStringLiteral("alarmdesk: 请填写任务标题\n"))
        << refused.err.toStdString();
    // The copy's service refuses a sound that is a pipe as the editors do.
    const QString pipe = folders.path("data") + QStringLiteral("/pipe.wav");
    // The pipe has no writer, so a copy that tried to read it as a sound could block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const CommandRun piped =
        alarmdesk({QStringLiteral("add"), QStringLiteral("--title"), QStringLiteral("响"),
                   QStringLiteral("--date"), QStringLiteral("2030-01-01 00:00"),
                   QStringLiteral("--sound"), pipe});
    EXPECT_EQ(piped.exitCode, 2);
    EXPECT_EQ(piped.err,
              QStringLiteral("alarmdesk: 提示音不是普通的声音文件，请重新选择：%1\n").arg(pipe))
        << piped.err.toStdString();
    // The refused task must not linger in the copy's memory either.
    EXPECT_FALSE(callService(bus.address(), QStringLiteral("ListTasks"), {})
                     .out.contains(QStringLiteral("'响'")));

    // Five minutes after 07:00 is 07:05, read back through the list command.
    EXPECT_EQ(
        alarmdesk({QStringLiteral("postpone"), QString::number(id), QStringLiteral("5")}).exitCode,
        0);
    EXPECT_EQ(listedTask(id).value(QStringLiteral("next")).toString(),
              QStringLiteral("2030-03-01 07:05:00"));
    // Also empties the list, which the import steps below depend on: they compare the complete
    // list of kinds.
    EXPECT_EQ(alarmdesk({QStringLiteral("delete"), QString::number(id)}).exitCode, 0);
    EXPECT_FALSE(callService(bus.address(), QStringLiteral("ListTasks"), {})
                     .out.contains(QStringLiteral("'起床'")));

    // The running copy leaves programs out unless the command allows them.
    importPlantedTwice();
    // Confirms that the allowed program reached the running copy and not just the file.
    EXPECT_TRUE(callService(bus.address(), QStringLiteral("ListTasks"), {})
                    .out.contains(QStringLiteral("'program', 'backup'")));

    // Asks the copy to quit and waits up to 20 seconds, so it has ended before its bus and folders
    // are taken away.
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(20000));
}

}  // namespace
