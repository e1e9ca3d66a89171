// "导入日历…" and "导出日历…" in the main window's menu: the imported tasks
// join the schedule and the tab lists at once; the summary is plain text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "alarmdesk/engine/CBaseClock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ui/main/AlarmTray.h"
#include "alarmdesk/ui/main/CalendarTransfer.h"
#include "alarmdesk/ui/main/ImportConsentDlg.h"
#include "alarmdesk/ui/pages/CCountDownDlg.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "alarmdesk/ui/pages/CTaskListPage.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/R360AroVuri.h"
#include "support/FileFaults.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"

using velmora::test::waitUntil;

namespace {

// Narrow literals hold UTF-8 here, so Chinese text has to be decoded explicitly.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Collects column 0 from top to bottom, so comparing the result checks the order and number of the
// rows as well as their texts.
QStringList names(const velmora::controls::CListCtrlCn& list) {
    QStringList out;
    for (int item = 0; item < list.GetItemCount(); ++item) {
        out << list.GetItemText(item, 0);
    }
    return out;
}

class CalendarMenuTest : public MainWindowFixture {
protected:
    // The local QFile closes when the function returns, so the data is on disk before an import
    // opens the path.
    QString writeFile(const char* name, const QByteArray& data) {
        const QString path = dir.filePath(s(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
};

// Three events for three outcomes: a timed one whose alarm is 15 minutes early, an all-day monthly
// one that needs a time from the user, and a rule for the last Friday of the month that the import
// turns down. The tags in the first title show whether it is treated as plain text or as markup.
const QByteArray kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
    "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:<b>牙医</b>\r\nDTSTART:20240110T100000\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:交房租\r\nDTSTART;VALUE=DATE:20240120\r\n"
    "RRULE:FREQ=MONTHLY\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:3\r\nSUMMARY:最后一个周五\r\nDTSTART:20240126T180000\r\n"
    "RRULE:FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

TEST_F(CalendarMenuTest, ImportedTasksShowInTheTabsAtOnce) {
    CalarmdeskDlg& w = open();
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    // The menu of the tray icon (and of the caption's menu button) offers both.
    const QList<QAction*> items = w.tray()->menu()->actions();
    EXPECT_TRUE(items.contains(w.action(CalarmdeskDlg::ID_IMPORT_CALENDAR)));
    EXPECT_TRUE(items.contains(w.action(CalarmdeskDlg::ID_EXPORT_CALENDAR)));
    EXPECT_EQ(w.action(CalarmdeskDlg::ID_IMPORT_CALENDAR)->text(), s("导入日历…"));
    EXPECT_EQ(w.action(CalarmdeskDlg::ID_EXPORT_CALENDAR)->text(), s("导出日历…"));

    w.tab()->SetCurSel(1);  // the alarm tab is on show while the import runs
    auto* alarms = qobject_cast<CTaskListPage*>(w.page(1));
    auto* home = qobject_cast<CFirstPageDlg*>(w.page(0));
    ASSERT_TRUE(alarms && home);
    ASSERT_TRUE(waitUntil([&] { return alarms->isVisible(); }));

    const QString path = writeFile("其他日历.ics", kCalendar);
    // The chooser replaces the file dialog, which would block the test. It captures path by
    // reference, so path has to live until the import has run.
    w.calendarTransfer().setOpenFileChooser([&] { return std::optional<QString>(path); });
    int timeAsked = 0;
    // The file has one all-day event that can be imported, so the time is asked once; 08:15 must
    // turn up in the second task below.
    w.calendarTransfer().setAllDayTimeChooser([&] {
        ++timeAsked;
        return std::optional<QTime>(QTime(8, 15));
    });
    // Drops boxes recorded earlier, so the count below is for this import alone.
    messages.clear();
    // The checks that follow do not wait, so they also require the import to be complete when
    // trigger() returns.
    w.action(CalarmdeskDlg::ID_IMPORT_CALENDAR)->trigger();

    EXPECT_EQ(timeAsked, 1);
    ASSERT_EQ(messages.shown().size(), 1);
    const QString summary = messages.shown().constFirst().text;
    EXPECT_TRUE(summary.startsWith(
        s("已导入 2 个任务。其中闹钟 2 个。\n以下 1 项没有导入：\n「最后一个周五」：")))
        << summary.toStdString();
    // Of the reason given for the third event, just the unsupported rule part is pinned, which
    // leaves the wording free.
    EXPECT_TRUE(summary.contains(s("BYSETPOS")));

    // In the schedule, on the alarm tab and on the home page, titles as text.
    EXPECT_EQ(names(*alarms->list()), (QStringList{s("<b>牙医</b>"), s("交房租")}));
    w.tab()->SetCurSel(0);
    ASSERT_TRUE(waitUntil([&] { return home->isVisible(); }));
    // The home page names each with its kind.
    EXPECT_EQ(names(*home->list()), (QStringList{s("[闹钟]<b>牙医</b>"), s("[闹钟]交房租")}));
    const std::vector<CBaseClock*> tasks = w.clockManager().ActiveTasks();
    ASSERT_EQ(tasks.size(), 2u);
    // The start at 10:00 less the 15 minutes of the TRIGGER.
    EXPECT_EQ(tasks.at(0)->stopDate().toText(), s("2024-01-10 09:45:00"));
    // For the monthly task stopDate carries the chosen time but not the event's date; the day of
    // the month, 20, is kept in roundDays as a list with a closing comma.
    EXPECT_EQ(tasks.at(1)->stopDate().toText(), s("1899-12-30 08:15:00"));
    EXPECT_EQ(tasks.at(1)->roundDays(), s("20,"));

    // A cancelled file choice does nothing.
    messages.clear();
    w.calendarTransfer().setOpenFileChooser([] { return std::optional<QString>(); });
    w.action(CalarmdeskDlg::ID_IMPORT_CALENDAR)->trigger();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(w.clockManager().ActiveTasks().size(), 2u);
}

// An ordinary event, a daily program and a daily restart without warning.
const QByteArray kPlanted =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
    "BEGIN:VEVENT\r\nSUMMARY:牙医\r\nDTSTART:20240110T100000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nSUMMARY:备份\r\nDTSTART:20240102T030000\r\n"
    "X-VELMORA-KIND:PROGRAM\r\nX-VELMORA-RULE:DAILY\r\n"
    "X-VELMORA-PROGRAM:/tmp/run.sh\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nSUMMARY:维护\r\nDTSTART:20240102T030000\r\n"
    "X-VELMORA-KIND:POWEROFF\r\nX-VELMORA-RULE:DAILY\r\n"
    "X-VELMORA-POWEROFF:RESTART\r\nX-VELMORA-WARN:0\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Reduces the tasks to their type codes in schedule order, so that one comparison covers both
// number and kind.
QList<int> kindsOf(const std::vector<CBaseClock*>& tasks) {
    QList<int> kinds;
    for (const CBaseClock* task : tasks) {
        kinds << task->clockType();
    }
    return kinds;
}

// The ordinary event is imported without a question, while the program and the restart are offered
// unticked. Ticking just the restart shows that each row is decided by itself.
TEST_F(CalendarMenuTest, ProgramsAndPowerOffsAreImportedOnlyWhenTicked) {
    CalarmdeskDlg& w = open();
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    const QString path = writeFile("planted.ics", kPlanted);
    w.calendarTransfer().setOpenFileChooser([&] { return std::optional<QString>(path); });
    // The real dialog, answered from inside its own modal loop as a user would.
    bool answered = false;
    // trigger() below does not return while the consent dialog is open. The timer keeps firing
    // inside the dialog's own event loop and answers it from there.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = w.findChild<ImportConsentDlg*>();
        // Ticks that come before the dialog is on screen do nothing; the next one looks again 20
        // ms later.
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        // Stopped before any input is sent, so a later tick cannot answer the same dialog twice.
        poll.stop();
        answered = true;
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        QListWidget* list = dialog->list();
        EXPECT_EQ(list->count(), 2);
        // Guards the item() calls, which give null for a missing row. The checks are EXPECT and
        // not ASSERT because an early return would skip the click that closes the dialog and leave
        // trigger() waiting.
        if (list->count() == 2) {
            EXPECT_EQ(list->item(0)->text(), s("[执行程序] 备份 — /tmp/run.sh，每天 03:00:00"));
            EXPECT_EQ(list->item(1)->text(), s("[重启] 维护 — 每天 03:00:00，不提前提醒"));
            EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
            EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
            // Space toggles the current row, so the restart is ticked and the program stays
            // unticked.
            list->setCurrentRow(1);
            QTest::keyClick(list, Qt::Key_Space);
            EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
        }
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(s("id1")), Qt::LeftButton);
    });
    poll.start();
    messages.clear();
    w.action(CalarmdeskDlg::ID_IMPORT_CALENDAR)->trigger();

    // Without this, a run in which the dialog never appeared would show up just as a wrong
    // summary.
    EXPECT_TRUE(answered);
    ASSERT_EQ(messages.shown().size(), 1);
    // The unticked program is reported twice, once in the count for its kind and once by title in
    // the list of what was left out.
    EXPECT_EQ(messages.shown().constFirst().text, s("已导入 2 个任务。其中闹钟 1 个，关机 1 个。\n"
                                                    "跳过 1 个执行程序任务（没有勾选）。\n"
                                                    "以下 1 项没有导入：\n"
                                                    "「备份」：执行程序任务，没有勾选"));
    EXPECT_EQ(kindsOf(w.clockManager().ActiveTasks()),
              (QList<int>{TaskCodes::kAlarm, TaskCodes::kPowerOff}));
}

// Ticks each row and then rejects the dialog: ticks count for nothing without acceptance. Even the
// ordinary event, which needs no consent, stays out, and no summary appears.
TEST_F(CalendarMenuTest, CancellingTheQuestionImportsNothing) {
    CalarmdeskDlg& w = open();
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    const QString path = writeFile("planted.ics", kPlanted);
    w.calendarTransfer().setOpenFileChooser([&] { return std::optional<QString>(path); });
    int asked = 0;
    // The runner answers in place of the modal loop, so no timer is needed here.
    ImportConsentDlg::setRunner([&](ImportConsentDlg& dialog) {
        ++asked;
        for (int row = 0; row < dialog.list()->count(); ++row) {
            dialog.list()->item(row)->setCheckState(Qt::Checked);
        }
        return int(QDialog::Rejected);
    });
    messages.clear();
    w.action(CalarmdeskDlg::ID_IMPORT_CALENDAR)->trigger();
    // The runner is set through the class and not the dialog, so it would outlive this test
    // together with its reference to the local counter.
    ImportConsentDlg::setRunner({});

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(w.clockManager().ActiveTasks().empty());
}

TEST_F(CalendarMenuTest, ARefusedFileChangesNothingAndSaysWhy) {
    // Stored before open(), so the task is already in the schedule when the import fails and can
    // be seen to survive.
    addOnceAlarm("2024-02-01 08:00:00");
    CalarmdeskDlg& w = open();
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    // The cut falls inside the second event, after the first one is complete. Still nothing may be
    // added: a broken file is refused as a whole.
    const QString path = writeFile("坏.ics", kCalendar.left(kCalendar.size() / 2));
    w.calendarTransfer().setOpenFileChooser([&] { return std::optional<QString>(path); });
    messages.clear();
    w.action(CalarmdeskDlg::ID_IMPORT_CALENDAR)->trigger();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(
        messages.shown().constFirst().text.startsWith(s("导入日历失败，没有导入任何任务。")))
        << messages.shown().constFirst().text.toStdString();
    EXPECT_EQ(w.clockManager().ActiveTasks().size(), 1u);
}

TEST_F(CalendarMenuTest, ExportWritesEveryActiveTask) {
    // Two dates, so that the count and the second DTSTART below show that the export goes beyond
    // the first task.
    addOnceAlarm("2024-02-01 08:00:00");
    addOnceAlarm("2024-03-01 08:00:00");
    CalarmdeskDlg& w = open();
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    const QString path = dir.filePath(s("导出.ics"));
    w.calendarTransfer().setSaveFileChooser([&] { return std::optional<QString>(path); });
    messages.clear();
    w.action(CalarmdeskDlg::ID_EXPORT_CALENDAR)->trigger();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown().constFirst().text.startsWith(s("已导出 2 个任务到：")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_EQ(data.count("BEGIN:VEVENT"), 2);
    EXPECT_TRUE(data.contains("DTSTART:20240301T080000"));
}

// A file that cannot be written (the fault shim fails each write in its
// folder) is never "已导出": the box names the file and the reason, and the
// old file stays byte for byte.
TEST_F(CalendarMenuTest, AnExportThatCannotBeWrittenSaysWhyAndKeepsTheOldFile) {
    // Without the shim the writes would succeed and the test would prove nothing about failure.
    ASSERT_TRUE(velmora::test::InjectedFaults::available()) << "the fault shim is not preloaded";
    addOnceAlarm("2024-02-01 08:00:00");
    CalarmdeskDlg& w = open();
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    // A folder of its own keeps the injected failures away from the other files under dir.
    const QString folder = dir.filePath(s("导出"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + s("/日历.ics");
    const QByteArray old = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
    // Puts the old contents on disk before the export; the same QFile is opened again later to
    // compare them.
    file.close();
    w.calendarTransfer().setSaveFileChooser([&] { return std::optional<QString>(path); });
    messages.clear();
    {
        // The faults last for this block, which ends before the results are read.
        const velmora::test::InjectedFaults faults(s("write:*"), {folder});
        w.action(CalarmdeskDlg::ID_EXPORT_CALENDAR)->trigger();
    }
    ASSERT_EQ(messages.shown().size(), 1);
    // The injected failure is reported as ENOSPC. strerror returns text in the locale's encoding,
    // hence fromLocal8Bit.
    EXPECT_EQ(messages.shown().constFirst().text,
              s("导出日历失败：\n") + path + u'\n' + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Hidden files are listed too, so a temporary file left behind by the failed export would be
    // noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{s("日历.ics")});
}

}  // namespace
