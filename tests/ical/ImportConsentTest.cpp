// Items that would run a program or power the computer off are imported only
// with consent: allowed by the caller, or ticked when asked. Everything else
// imports as before, and the summary counts both.
#include <QSqlQuery>

#include "alarmdesk/engine/TaskCodes.h"
#include "ical/IcalFixture.h"

using namespace velmora::ical;

namespace {

// An ordinary event, and two events that carry the program's own properties:
// a daily program and a daily restart without warning, both at 03:00.
const QStringList kPlanted = {
    s("BEGIN:VEVENT"),
    s("SUMMARY:牙医"),
    s("DTSTART:20260310T100000"),
    s("END:VEVENT"),
    s("BEGIN:VEVENT"),
    s("SUMMARY:备份"),
    s("DTSTART:20260302T030000"),
    s("X-VELMORA-KIND:PROGRAM"),
    s("X-VELMORA-RULE:DAILY"),
    s("X-VELMORA-PROGRAM:/home/someone/.cache/run.sh"),
    s("END:VEVENT"),
    s("BEGIN:VEVENT"),
    s("SUMMARY:维护"),
    s("DTSTART:20260302T030000"),
    s("X-VELMORA-KIND:POWEROFF"),
    s("X-VELMORA-RULE:DAILY"),
    s("X-VELMORA-POWEROFF:RESTART"),
    s("X-VELMORA-WARN:0"),
    s("END:VEVENT"),
};

class ImportConsentTest : public IcalFixture {
protected:
    // The kind of each stored task in ID order, which is the order of the items in the file.
    QList<int> storedKinds() {
        QList<int> kinds;
        QSqlQuery q(store.connection());
        EXPECT_TRUE(q.exec(s("select clock_type from Clocks order by ID")));
        while (q.next()) {
            kinds << q.value(0).toInt();
        }
        return kinds;
    }
};

TEST_F(ImportConsentTest, ProgramsAndPowerOffsAreLeftOutUnlessAllowed) {
    // With default options nobody has allowed programs and there is no one to ask, so both guarded
    // items are left out. The import as a whole still succeeds.
    const ImportReport refused = import(calendar(kPlanted));
    ASSERT_TRUE(refused.ok) << refused.error.toStdString();
    EXPECT_EQ(storedKinds(), QList<int>{TaskCodes::kAlarm});
    // The whole text is compared: what was imported by kind, what was held back by kind, then each
    // item left out with its reason. A change to any wording has to be made here too.
    EXPECT_EQ(refused.summaryText(),
              s("已导入 1 个任务。其中闹钟 1 个。\n"
                "跳过 1 个执行程序任务、1 个关机任务（需要 --allow-programs）。\n"
                "以下 2 项没有导入：\n"
                "「备份」：执行程序任务，需要 --allow-programs\n"
                "「维护」：关机任务，需要 --allow-programs"));

    // Starts again from an empty table; otherwise the alarm of the first import would be among the
    // kinds read below.
    QSqlQuery(store.connection()).exec(s("delete from Clocks"));
    ImportOptions options;
    options.allowPrograms = true;
    const ImportReport allowed = import(calendar(kPlanted), options);
    ASSERT_TRUE(allowed.ok) << allowed.error.toStdString();
    EXPECT_EQ(storedKinds(),
              (QList<int>{TaskCodes::kAlarm, TaskCodes::kProgram, TaskCodes::kPowerOff}));
    EXPECT_EQ(allowed.summaryText(),
              s("已导入 3 个任务。其中闹钟 1 个，执行程序 1 个，关机 1 个。"));
    const QList<QVariantMap> stored = rows(store);
    EXPECT_EQ(stored.at(1).value(s("appPath")).toString(), s("/home/someone/.cache/run.sh"));
    // The rows follow the file, so 1 is the program and 2 the restart. A restart is stored as a
    // power-off task whose poffType tells it apart, and X-VELMORA-WARN:0 becomes 0 in
    // bringForwardWarm.
    EXPECT_EQ(stored.at(2).value(s("poffType")).toInt(), int(TaskCodes::kRestart));
    EXPECT_EQ(stored.at(2).value(s("bringForwardWarm")).toInt(), 0);
}

TEST_F(ImportConsentTest, WhenAskedOnlyTheTickedItemsAreImported) {
    QList<GuardedItem> asked;
    ImportOptions options;
    options.allowPrograms = true;  // asking takes its place
    options.askConsent = [&](const QList<GuardedItem>& items) -> std::optional<QSet<int>> {
        asked = items;
        // The answer is made of the items' own index values, not of their places in this list. The
        // question covers guarded items alone, so the two kinds of number may differ. Here the
        // restart is ticked and the program is not.
        return QSet<int>{items.at(1).index};
    };
    const ImportReport report = import(calendar(kPlanted), options);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    ASSERT_EQ(asked.size(), 2);
    // The question's text has to let the user judge the item: the program's path, when it runs,
    // and that the restart comes without warning.
    EXPECT_EQ(asked.at(0).clockType, int(TaskCodes::kProgram));
    EXPECT_EQ(asked.at(0).text, s("[执行程序] 备份 — /home/someone/.cache/run.sh，每天 03:00:00"));
    EXPECT_EQ(asked.at(1).text, s("[重启] 维护 — 每天 03:00:00，不提前提醒"));
    // The alarm was not part of the question and is imported without a tick.
    EXPECT_EQ(storedKinds(), (QList<int>{TaskCodes::kAlarm, TaskCodes::kPowerOff}));
    // The reason is now the missing tick, not the missing option, although the same item was held
    // back in the test above.
    EXPECT_EQ(report.summaryText(), s("已导入 2 个任务。其中闹钟 1 个，关机 1 个。\n"
                                      "跳过 1 个执行程序任务（没有勾选）。\n"
                                      "以下 1 项没有导入：\n"
                                      "「备份」：执行程序任务，没有勾选"));
}

TEST_F(ImportConsentTest, ACancelledQuestionImportsNothing) {
    ImportOptions options;
    // An optional without a value means cancelled; a set, even an empty one, is an answer.
    options.askConsent = [](const QList<GuardedItem>&) { return std::optional<QSet<int>>(); };
    const ImportReport report = import(calendar(kPlanted), options);
    EXPECT_TRUE(report.cancelled);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.importedIds.isEmpty());
    // Even the ordinary alarm, which needs no consent, stays out. The cancelled flag tells this
    // apart from a file that could not be read, since ok is false in both cases.
    EXPECT_EQ(rowCount(store), 0);
}

TEST_F(ImportConsentTest, NoQuestionWithoutSuchItemsNorForThoseAnEditorWouldRefuse) {
    int questions = 0;
    ImportOptions options;
    options.askConsent = [&](const QList<GuardedItem>&) {
        ++questions;
        return std::optional<QSet<int>>(QSet<int>{});
    };
    // A program item with no program is refused as the editor refuses it.
    QStringList lines = kPlanted.mid(0, 4);
    // Follows the ordinary event (the first four lines of kPlanted) with a program item that lacks
    // X-VELMORA-PROGRAM.
    lines << s("BEGIN:VEVENT") << s("SUMMARY:空") << s("DTSTART:20260302T030000")
          << s("X-VELMORA-KIND:PROGRAM") << s("X-VELMORA-RULE:DAILY") << s("END:VEVENT");
    const ImportReport report = import(calendar(lines), options);
    ASSERT_TRUE(report.ok);
    // The item is checked before anyone is asked, so the user never gets a question about
    // something that could not be imported anyway.
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(report.importedIds.size(), 1);
    ASSERT_EQ(report.skipped.size(), 1);
    EXPECT_TRUE(report.skipped.constFirst().contains(s("没有目标程序")));
    // Counts only what was held back for want of consent; an item refused for its content is in
    // skipped alone.
    EXPECT_TRUE(report.withheldKinds.isEmpty());
}

// The program's own export is a file from outside like any other.
TEST_F(ImportConsentTest, OurOwnExportOfProgramsAndPowerOffsNeedsConsentToo) {
    ImportOptions allow;
    allow.allowPrograms = true;
    // Fills the fixture's store with all three tasks, so that there is something of each kind to
    // export.
    ASSERT_TRUE(import(calendar(kPlanted), allow).ok);
    QByteArray exported;
    QString error;
    ASSERT_TRUE(exportTasks(store, {}, &exported, &error, clock)) << error.toStdString();

    QTemporaryDir otherDir;
    ClockStore other;
    ASSERT_TRUE(other.OpenDatabase(otherDir.path()));
    // Default options again: the file being the program's own export earns it nothing, and only
    // the alarm gets in.
    const ImportReport report = importTasks(other, exported, {}, clock);
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(report.importedKinds, (QMap<int, int>{{TaskCodes::kAlarm, 1}}));
    EXPECT_EQ(report.withheldKinds,
              (QMap<int, int>{{TaskCodes::kProgram, 1}, {TaskCodes::kPowerOff, 1}}));
    EXPECT_EQ(rowCount(other), 1);

    // Adds all three tasks after the alarm that is already there, so the second store now holds
    // four rows.
    ASSERT_TRUE(importTasks(other, exported, allow, clock).ok);
    QList<QVariantMap> back = rows(other);
    // Drops the alarm from the import without consent. The remaining three must equal the exported
    // ones in every column but the ID, which rows() leaves out.
    back.removeFirst();
    EXPECT_EQ(back, rows(store));
}

}  // namespace
