// The running program's D-Bus service, driven with gdbus over a private
// session bus: the program's window runs in this process (offscreen, hand-set
// clock) and its tabs must follow what the bus does.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>

#include "alarmdesk/engine/CBaseClock.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/engine/TaskFields.h"
#include "alarmdesk/ical/TaskCalendar.h"
#include "alarmdesk/service/TaskService.h"
#include "alarmdesk/ui/main/CalarmdeskApp.h"
#include "alarmdesk/ui/pages/CCountDownDlg.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "alarmdesk/ui/pages/CTaskListPage.h"
#include "alarmdesk/ui/pages/TaskRows.h"
#include "service/PrivateBus.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/UnplayableFiles.h"
#include "support/Wait.h"

using velmora::controls::CListCtrlCn;
using velmora::test::waitUntil;

namespace {

// Every test gets a new bus, data folder, clock and program, so tasks and settings of one test do
// not reach the next. A test changes tasks through call() or the window's own objects, then reads
// the lists and the clock manager directly, since the program lives in this process.
class ServiceBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isReady());
        // Noon is what the dates in the tests are measured against: a daily 07:00 has passed and
        // is next due on 2024-01-02, and 2024-01-01 11:00 is already too early. It is set before
        // InitInstance() so the program starts at this time.
        clock.set(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        CalarmdeskApp::Options o;
        o.singleInstance = false;
        // The service must sit on the bus that call() addresses, or gdbus would not find it.
        o.serviceBusAddress = bus.address();
        o.dataFolder = dir.path();
        o.settingsFile = dir.filePath(QStringLiteral("setting.ini"));
        // The program gets a pointer, not a copy, so the clock has to outlive it.
        o.window.clock = &clock;
        o.window.hotKeys = false;
        o.window.versionCheck = false;
        app = std::make_unique<CalarmdeskApp>(o);
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests can use
        // service() and mainWindow() without checking them again.
        ASSERT_TRUE(app->InitInstance());
        ASSERT_NE(app->service(), nullptr);
        // The tabs fill their lists once started.
        ASSERT_TRUE(waitUntil([&] { return app->mainWindow()->isStarted(); }));
    }

    // Blocks until gdbus has ended, but turns the event loop meanwhile, which lets the service in
    // this thread answer.
    CommandRun call(const char* method, const QStringList& arguments = {}) {
        return callService(bus.address(), QString::fromLatin1(method), arguments);
    }

    // The ID in gdbus's answer "(7,)".
    static int idOf(const CommandRun& run) {
        // The whole output must be a single integer with its trailing comma: "(7,)" and a line
        // break give 7, while "(7, 'x')" does not match.
        static const QRegularExpression number(QStringLiteral(R"(^\((-?\d+),\)\s*$)"));
        const QRegularExpressionMatch m = number.match(run.out);
        // Output that does not match becomes -1, so callers test for an ID above 0 before they use
        // it.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The page numbers here and in the tests follow the order of the window's tabs, and
    // static_cast does not check them: a tab moved or inserted needs these casts changed too.
    CListCtrlCn& homeList() const {
        return *static_cast<CFirstPageDlg*>(app->mainWindow()->page(0))->list();
    }
    CListCtrlCn& alarmList() const {
        return *static_cast<CTaskListPage*>(app->mainWindow()->page(1))->list();
    }
    // The schedule column of the task's row, or "-" without a row.
    static QString schedule(const CListCtrlCn& list, int id) {
        // The "-" keeps a missing row apart from a row whose schedule cell is empty.
        const int row = taskrows::findRow(list, id);
        return row < 0 ? QStringLiteral("-") : list.GetItemText(row, 1);
    }

    // Members are destroyed in reverse order, so app goes first, while the clock, folder and bus
    // it was given still exist. Keep app last.
    PrivateBus bus;
    QTemporaryDir dir;
    ManualClock clock;
    velmora::web::MessageBoxRecorder messages;
    std::unique_ptr<CalarmdeskApp> app;
};

// Takes one daily alarm through add, list, postpone and delete. Nothing waits between a call and
// the checks after it, so the lists must already be right when gdbus returns.
TEST_F(ServiceBusTest, AddListPostponeAndDeleteReachTheTabsAtOnce) {
    // The alarm tab is on show, so its list follows as the home page's does.
    app->mainWindow()->tab()->SetCurSel(1);
    // gdbus reads each argument as GVariant text, hence the braces and the single quotes inside
    // the string.
    const CommandRun added =
        call("AddTask", {QStringLiteral("{'title': '起床', 'repeat': 'daily', 'time': '07:00'}")});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const int id = idOf(added);
    ASSERT_GT(id, 0) << added.out.toStdString();
    EXPECT_EQ(schedule(alarmList(), id), QStringLiteral("[每天]07:00:00"));
    EXPECT_NE(taskrows::findRow(homeList(), id), -1);

    const CommandRun listed = call("ListTasks");
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // The last text is the next due time: 07:00 has passed at the clock's noon, so it falls on the
    // following day.
    EXPECT_TRUE(listed.out.contains(
        QStringLiteral("(%1, 'alarm', '起床', '[每天]07:00:00', '2024-01-02 07:00:00')").arg(id)))
        << listed.out.toStdString();

    const CommandRun postponed = call("PostponeTask", {QString::number(id), QStringLiteral("15")});
    ASSERT_EQ(postponed.exitCode, 0) << postponed.err.toStdString();
    // Postponing by 15 minutes moves the daily rule itself, from 07:00 to 07:15, and not just the
    // next ring.
    EXPECT_EQ(schedule(alarmList(), id), QStringLiteral("[每天]07:15:00"));

    const CommandRun deleted = call("DeleteTask", {QString::number(id)});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(taskrows::findRow(alarmList(), id), -1);
    EXPECT_EQ(taskrows::findRow(homeList(), id), -1);
    // The manager is asked as well, since a row could vanish from both lists while the task stayed
    // stored.
    EXPECT_EQ(app->mainWindow()->clockManager().FindById(id), nullptr);
    // Calls from the bus must not raise a message box in the window.
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(ServiceBusTest, ARefusedAddIsAnErrorWithTheEditorsTextAndChangesNothing) {
    // The count is compared with itself at the end, so the test does not depend on the home list
    // starting empty.
    const int rowsBefore = homeList().GetItemCount();
    // 11:00 is one hour before the fixture's noon.
    const CommandRun refused =
        call("AddTask", {QStringLiteral("{'title': '开会', 'date': '2024-01-01 11:00'}")});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("org.velmora.alarmdesk.Error.Refused")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("时间不能早于当前!")))
        << refused.err.toStdString();
    // A sound that is no regular file under the cap, as the editors refuse it.
    QTemporaryDir files;
    // The date lies far ahead, so only the sound file can be the reason for the refusal. Each
    // file's description goes into the failure message, as the loop reuses the same checks.
    for (const velmora::test::Unplayable& file : velmora::test::unplayableFiles(files.path())) {
        const CommandRun sound = call(
            "AddTask", {QStringLiteral("{'title': '响', 'date': '2030-01-01 11:00', 'sound': '%1'}")
                            .arg(file.path)});
        EXPECT_TRUE(sound.err.contains(QStringLiteral("org.velmora.alarmdesk.Error.Refused")))
            << file.what << sound.err.toStdString();
        EXPECT_TRUE(sound.err.contains(QStringLiteral("提示音"))) << file.what;
    }

    // No task has been stored in this test, so the ID is unknown, which has an error name of its
    // own beside Refused.
    const CommandRun missing = call("PostponeTask", {QStringLiteral("4242"), QStringLiteral("5")});
    EXPECT_TRUE(missing.err.contains(QStringLiteral("org.velmora.alarmdesk.Error.NotFound")))
        << missing.err.toStdString();
    // Outside input is measured before anything is stored.
    const CommandRun tooLong =
        call("AddTask", {QStringLiteral("{'title': '%1', 'date': '2024-03-01 09:30'}")
                             .arg(QString(TaskFields::kMaxTextLength + 1, u'长'))});
    // The title is one character over the limit and the date is valid, so the length alone
    // decides; the message names the field.
    EXPECT_TRUE(tooLong.err.contains(QStringLiteral("字段 title 太长")))
        << tooLong.err.toStdString();

    // Checked once after all the refused calls, so a task left behind by one of them shows up
    // here, in the list or in the manager.
    EXPECT_EQ(homeList().GetItemCount(), rowsBefore);
    EXPECT_TRUE(app->mainWindow()->clockManager().ActiveTasks().empty());
}

// A countdown is stored next to the alarm, so the ID that is signalled has to be the alarm's and
// not simply that of the only task.
TEST_F(ServiceBusTest, CompletingEndsTheTaskAndSaysSoOnTheBus) {
    const int id = idOf(call("AddTask", {QStringLiteral("{'kind': 'countdown', 'title': '泡面', "
                                                        "'date': '2024-01-01 12:03'}")}));
    ASSERT_GT(id, 0);
    app->mainWindow()->tab()->SetCurSel(1);
    const int alarm =
        idOf(call("AddTask", {QStringLiteral("{'title': '开会', 'date': '2024-01-01 14:00'}")}));
    ASSERT_GT(alarm, 0);
    // Starts at 0, which no added task may have as its ID here, so a signal that never came cannot
    // pass for the alarm's.
    int completedSignal = 0;
    // Listens to the service object itself, which is possible because it lives in this process; no
    // bus client is needed.
    QObject::connect(app->service(), &TaskService::TaskCompleted,
                     [&](int done) { completedSignal = done; });
    ASSERT_EQ(call("CompleteTask", {QString::number(alarm)}).exitCode, 0);
    EXPECT_EQ(completedSignal, alarm);
    EXPECT_EQ(taskrows::findRow(alarmList(), alarm), -1);
    EXPECT_EQ(taskrows::findRow(homeList(), alarm), -1);
}

// Here the changes start in the window's own code and not in a D-Bus call, and the service still
// has to report them.
TEST_F(ServiceBusTest, TasksAddedAndDeletedInTheWindowAreSignalledToo) {
    // Lists instead of a last ID, so a signal sent twice fails too: {7, 7} is not {7}.
    QList<int> added;
    QList<int> deleted;
    QObject::connect(app->service(), &TaskService::TaskAdded, [&](int id) { added << id; });
    QObject::connect(app->service(), &TaskService::TaskDeleted, [&](int id) { deleted << id; });
    auto* countdowns = static_cast<CCountDownDlg*>(app->mainWindow()->page(4));
    const std::optional<int> created = countdowns->CreateCountdown(
        QStringLiteral("泡面"), WallTime::fromText(u"2024-01-01 12:05:00"));
    // The optional is read in the next statement, so an empty one must end the test here.
    ASSERT_TRUE(created.has_value());
    const int id = *created;
    EXPECT_EQ(added, QList<int>{id});
    // Deletes through the manager, below the pages, so the signal cannot depend on a page's delete
    // button.
    ASSERT_TRUE(app->mainWindow()->clockManager().DeleteTask(id));
    EXPECT_EQ(deleted, QList<int>{id});
}

// The calendar files are the calendar library's: the service passes its
// answer through.
TEST_F(ServiceBusTest, ExportPassesTheLibrarysAnswerThrough) {
    // The library is asked first, with the same unknown ID, and its error text becomes the
    // expected one. The test thus holds when the wording changes.
    QByteArray data;
    QString error;
    const bool exported = velmora::ical::exportTasks(app->mainWindow()->clockManager().store(),
                                                     {424242}, &data, &error);
    ASSERT_FALSE(exported);
    const CommandRun run = call("ExportCalendar", {QStringLiteral("[424242]")});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("org.velmora.alarmdesk.Error.Failed")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(error)) << run.err.toStdString();
}

// An ordinary event, a daily program and a daily restart without warning, as
// gdbus writes a byte array (its b'' strings would end in a NUL).
QString plantedBytes() {
    // The second and third event differ from the first by their X-VELMORA- properties, which make
    // them tasks that act on the computer. They are what the import has to leave out unless
    // allowed.
    const QByteArray calendar =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
        "BEGIN:VEVENT\r\nSUMMARY:dentist\r\nDTSTART:20240310T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nSUMMARY:backup\r\nDTSTART:20240302T030000\r\n"
        "X-VELMORA-KIND:PROGRAM\r\nX-VELMORA-RULE:DAILY\r\n"
        "X-VELMORA-PROGRAM:/tmp/run.sh\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nSUMMARY:restart\r\nDTSTART:20240302T030000\r\n"
        "X-VELMORA-KIND:POWEROFF\r\nX-VELMORA-RULE:DAILY\r\n"
        "X-VELMORA-POWEROFF:RESTART\r\nX-VELMORA-WARN:0\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    QStringList bytes;
    for (char byte : calendar) {
        // "BEGIN" starts as "byte 66, byte 69". Keep the calendar plain ASCII: where char is
        // signed, a byte above 127 would be written as a negative number, which is no GVariant
        // byte.
        bytes << QStringLiteral("byte %1").arg(int(byte));
    }
    return u'[' + bytes.join(QStringLiteral(", ")) + u']';
}

TEST_F(ServiceBusTest, ImportLeavesProgramsAndPowerOffsOutUnlessAllowed) {
    // The method without a flag must answer just as the other one does with false.
    const QList<const char*> refusing = {"ImportCalendar", "ImportCalendarAllowing"};
    for (const char* method : refusing) {
        SCOPED_TRACE(method);
        QStringList arguments = {plantedBytes()};
        // The view compares the characters; comparing the two const char* would compare addresses.
        if (QByteArrayView(method) == "ImportCalendarAllowing") {
            arguments << QStringLiteral("false");
        }
        const CommandRun run = call(method, arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The expected text runs from the list of skipped events into the summary. gdbus prints
        // the line break inside a string as a backslash and an n, hence the doubled backslash.
        EXPECT_TRUE(
            run.out.contains(QStringLiteral("'「backup」：执行程序任务，需要 --allow-programs', "
                                            "'「restart」：关机任务，需要 --allow-programs'], "
                                            "'已导入 1 个任务。其中闹钟 1 个。\\n"
                                            "跳过 1 个执行程序任务、1 个关机任务")))
            << run.out.toStdString();
    }
    std::vector<CBaseClock*> tasks = app->mainWindow()->clockManager().ActiveTasks();
    // Each of the two refusing calls brought in the dentist event, and the second did not replace
    // the first: 1 + 1 = 2.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks.at(0)->clockType(), int(TaskCodes::kAlarm));
    EXPECT_EQ(tasks.at(1)->clockType(), int(TaskCodes::kAlarm));

    app->mainWindow()->tab()->SetCurSel(2);  // the program tab follows what the bus adds
    const CommandRun allowed =
        call("ImportCalendarAllowing", {plantedBytes(), QStringLiteral("true")});
    ASSERT_EQ(allowed.exitCode, 0) << allowed.err.toStdString();
    // With the flag set, the list of skipped events is empty and all three events count.
    EXPECT_TRUE(allowed.out.contains(
        QStringLiteral("[], '已导入 3 个任务。其中闹钟 1 个，执行程序 1 个，关机 1 个。')")))
        << allowed.out.toStdString();
    tasks = app->mainWindow()->clockManager().ActiveTasks();
    // Two from before and three new ones. The size is asserted since at() throws beyond the end.
    ASSERT_EQ(tasks.size(), 5u);
    // New tasks follow the old ones in the calendar's order: index 2 is the dentist, 3 the program
    // and 4 the restart.
    EXPECT_EQ(tasks.at(3)->clockType(), int(TaskCodes::kProgram));
    EXPECT_EQ(tasks.at(4)->clockType(), int(TaskCodes::kPowerOff));
    const auto* programs = static_cast<CTaskListPage*>(app->mainWindow()->page(2));
    EXPECT_NE(taskrows::findRow(*programs->list(), tasks.at(3)->id()), -1);
}

// Methods and signals with their arguments, one line each, of the interface
// in an introspection document.
QStringList members(const QString& xml) {
    QStringList found;
    QXmlStreamReader reader(xml);
    // Set anew at every interface element, so members of other interfaces in the same document,
    // such as the standard D-Bus ones, are passed over.
    bool inInterface = false;
    QString current;
    // atEnd() also turns true on malformed XML, so broken input gives the members read up to there
    // and no endless loop.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"interface") {
            inInterface =
                reader.attributes().value(QStringLiteral("name")) == u"org.velmora.alarmdesk";
        } else if (inInterface && reader.isStartElement() &&
                   (reader.name() == u"method" || reader.name() == u"signal")) {
            current = reader.name().toString() + u' ' +
                      reader.attributes().value(QStringLiteral("name")).toString();
        } else if (inInterface && reader.isStartElement() && reader.name() == u"arg") {
            // An argument becomes " in:i:id". An absent attribute leaves its part empty, so a
            // document that omits a direction differs from one that spells it out.
            const auto a = reader.attributes();
            current += QStringLiteral(" %1:%2:%3")
                           .arg(a.value(QStringLiteral("direction")).toString(),
                                a.value(QStringLiteral("type")).toString(),
                                a.value(QStringLiteral("name")).toString());
        } else if (inInterface && reader.isEndElement() &&
                   (reader.name() == u"method" || reader.name() == u"signal")) {
            // Stored at the closing tag, when the arguments are complete. The reader reports an
            // end for a self-closing element too, so members without arguments are kept.
            found << current;
        }
    }
    // Sorting makes the order of members irrelevant, while the order of arguments within one still
    // counts.
    found.sort();
    return found;
}

TEST_F(ServiceBusTest, TheLiveInterfaceIsTheDocumentedOne) {
    QFile documented(QStringLiteral(VELMORA_SERVICE_XML));
    ASSERT_TRUE(documented.open(QIODevice::ReadOnly));
    const QStringList expected = members(QString::fromUtf8(documented.readAll()));
    // Without a lower bound, two documents that yield no members would compare as equal.
    ASSERT_GE(expected.size(), 14);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // introspect is another gdbus command than call, so callService does not fit and the
    // environment is set up here.
    const CommandRun live = runCommand(
        QStringLiteral("gdbus"),
        {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--xml"),
         QStringLiteral("--dest"), QStringLiteral("org.velmora.alarmdesk"),
         QStringLiteral("--object-path"), QStringLiteral("/org/velmora/alarmdesk")},
        environment);
    ASSERT_EQ(live.exitCode, 0) << live.err.toStdString();
    EXPECT_EQ(members(live.out), expected);
}

}  // namespace
