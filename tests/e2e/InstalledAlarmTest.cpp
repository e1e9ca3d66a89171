// The installed alarm program as a user meets it: an alarm falling due, the
// tray icon of a hidden start, a second start.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "alarmdesk/store/ClockStore.h"
#include "e2e/InstalledProgram.h"
#include "support/Wait.h"

using velmora::test::waitUntil;

namespace {

const QString kAlarmProgram = QStringLiteral("alarmdesk");
const QString kMainTitle = QStringLiteral("Velmora闹钟");
const QString kAlertTitle = QStringLiteral("[闹钟]提示窗口");
const QString kAlarmIconTitle = QStringLiteral("alarmdesk");

// The state column of one row, read through a connection of its own.
int stateOf(const QString& folder, int id) {
    int state = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(QDir(folder).filePath(ClockStore::fileName()));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select state from Clocks where ID = ?"));
            q.addBindValue(id);
            if (q.exec() && q.next()) {
                state = q.value(0).toInt();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return state;
}

// Interleaved 16-bit samples SDL's disk output wrote; true when one is not 0.
bool heardSomething(const QString& output) {
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
    return std::any_of(samples, samples + bytes.size() / 2, [](qint16 s) { return s != 0; });
}

class InstalledAlarmTest : public DesktopSession {
protected:
    // Started with -hide, once its tray icon is there.
    std::unique_ptr<InstalledProgram> startHidden(const QProcessEnvironment& extra = {}) {
        auto program = start(kAlarmProgram, {QStringLiteral("-hide")}, extra);
        EXPECT_TRUE(waitUntil([&] { return !window(*program, kAlarmIconTitle).isEmpty(); }, 30000))
            << program->errors().toStdString();
        return program;
    }
    // Ends it as the session's end does, and everything it started with it.
    void endProgram(InstalledProgram& program) {
        ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForExit());
        EXPECT_TRUE(program.exitedNormallyWithZero()) << program.errors().toStdString();
        expectAllEnded();
    }
};

}  // namespace

// An alarm due a few seconds after the start rings on time with the sound the
// installed program finds in its resource folder (the task names none), and
// "完成" marks its row done.
TEST_F(InstalledAlarmTest, AnAlarmRingsOnTimeAndDoneMarksItsRow) {
    const QDateTime due = QDateTime::currentDateTime().addSecs(8);
    int id = 0;
    {
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(folders.dataFolder())) << store.lastError().toStdString();
        QSqlQuery q(store.connection());
        q.prepare(QStringLiteral(
            "insert into Clocks (clock_name, clock_type, round_type, state, warm_voice, warm_sec, "
            "stop_date, clock_content) values ('晨跑', 1, 0, 0, '', 0, ?, '沿河边跑五公里')"));
        q.addBindValue(due.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        ASSERT_TRUE(q.exec());
        id = q.lastInsertId().toInt();
    }
    const QString sound = folders.path("cache") + QStringLiteral("/sound.raw");
    QProcessEnvironment audio;
    audio.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    audio.insert(QStringLiteral("SDL_DISKAUDIOFILE"), sound);
    const auto program = startHidden(audio);

    ASSERT_TRUE(waitUntil([&] { return !window(*program, kAlertTitle).isEmpty(); }, 30000))
        << program->errors().toStdString();
    const QDateTime shown = QDateTime::currentDateTime();
    // Due at a whole second; shown in that second or soon after it.
    EXPECT_GE(shown, due.addMSecs(-due.time().msec()));
    EXPECT_LE(shown, due.addSecs(3));
    EXPECT_TRUE(waitUntil([&] { return heardSomething(sound); }, 10000));
    EXPECT_EQ(stateOf(folders.dataFolder(), id), 0);

    // "完成" sits at the left of the row above the bottom one, in the left
    // half of the window.
    const QString alert = window(*program, kAlertTitle);
    const QSize size = xdotool.size(alert);
    ASSERT_FALSE(size.isEmpty());
    ASSERT_TRUE(xdotool.clickAt(alert, size.width() / 7, size.height() - 58, 1));
    EXPECT_TRUE(waitUntil([&] { return window(*program, kAlertTitle).isEmpty(); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return stateOf(folders.dataFolder(), id) == 1; }, 10000));

    endProgram(*program);
}

// With the alarm editor open, an alarm that falls due still takes its "完成":
// the editor blocks only the main window.
TEST_F(InstalledAlarmTest, AnAlertTakesItsClickWhileAnEditorIsOpen) {
    const QDateTime due = QDateTime::currentDateTime().addSecs(15);
    int id = 0;
    {
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(folders.dataFolder())) << store.lastError().toStdString();
        QSqlQuery q(store.connection());
        q.prepare(QStringLiteral(
            "insert into Clocks (clock_name, clock_type, round_type, state, warm_voice, warm_sec, "
            "stop_date, clock_content) values ('开会', 1, 0, 0, '', -1, ?, '三楼会议室')"));
        q.addBindValue(due.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        ASSERT_TRUE(q.exec());
        id = q.lastInsertId().toInt();
    }
    const auto program = start(kAlarmProgram);
    ASSERT_TRUE(waitUntil([&] { return !window(*program, kMainTitle).isEmpty(); }, 30000))
        << program->errors().toStdString();
    const QString main = window(*program, kMainTitle);
    // The "闹钟" tab is the second of the strip below the 40-pixel caption;
    // "添加闹钟" sits at the right of the bar above the page's list.
    ASSERT_TRUE(xdotool.clickAt(main, 111, 56, 1));
    velmora::test::spinFor(300);
    ASSERT_TRUE(xdotool.clickAt(main, 530, 95, 1));
    const QString editorTitle = QStringLiteral("添加闹钟任务");
    ASSERT_TRUE(waitUntil([&] { return !window(*program, editorTitle).isEmpty(); }, 10000));
    ASSERT_LT(QDateTime::currentDateTime(), due) << "the editor opened too late for the test";

    ASSERT_TRUE(waitUntil([&] { return !window(*program, kAlertTitle).isEmpty(); }, 30000));
    const QString alert = window(*program, kAlertTitle);
    const QSize size = xdotool.size(alert);
    ASSERT_FALSE(size.isEmpty());
    ASSERT_TRUE(xdotool.clickAt(alert, size.width() / 7, size.height() - 58, 1));
    EXPECT_TRUE(waitUntil([&] { return stateOf(folders.dataFolder(), id) == 1; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return window(*program, kAlertTitle).isEmpty(); }, 10000));
    EXPECT_FALSE(window(*program, editorTitle).isEmpty());  // still open

    endProgram(*program);
}

// Started hidden, the program shows nothing but its tray icon until the icon
// is clicked.
TEST_F(InstalledAlarmTest, AHiddenStartShowsTheWindowOnlyFromTheTray) {
    const auto program = startHidden();
    ASSERT_FALSE(window(*program, kAlarmIconTitle).isEmpty());
    velmora::test::spinFor(500);
    EXPECT_EQ(xdotool.visibleWindowTitles(program->pid()), QStringList{kAlarmIconTitle});

    ASSERT_TRUE(xdotool.click(window(*program, kAlarmIconTitle), 1));
    EXPECT_TRUE(waitUntil([&] { return !window(*program, kMainTitle).isEmpty(); }, 10000));

    endProgram(*program);
}

// A second start shows the running copy's window and ends.
TEST_F(InstalledAlarmTest, ASecondStartRaisesTheFirst) {
    const auto first = startHidden();
    ASSERT_FALSE(window(*first, kAlarmIconTitle).isEmpty());
    ASSERT_TRUE(window(*first, kMainTitle).isEmpty());

    const auto second = start(kAlarmProgram);
    ASSERT_TRUE(second->waitForExit());
    EXPECT_TRUE(second->exitedNormallyWithZero()) << second->errors().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !window(*first, kMainTitle).isEmpty(); }, 10000));

    endProgram(*first);
}

namespace {

// A time zone whose local time strikes the next full hour `seconds` from now:
// an offset from UTC to the second, as POSIX time zone rules allow.
QProcessEnvironment hourStrikingIn(int seconds) {
    const qint64 intoHour = QDateTime::currentSecsSinceEpoch() % 3600;
    const qint64 offset = ((3600 - seconds - intoHour) % 3600 + 3600) % 3600;
    QProcessEnvironment env;
    env.insert(QStringLiteral("TZ"), QStringLiteral("VEL-00:%1:%2")
                                         .arg(offset / 60, 2, 10, QLatin1Char('0'))
                                         .arg(offset % 60, 2, 10, QLatin1Char('0')));
    return env;
}

}  // namespace

// What taskbars and pagers read of the chime window: its own title, and the
// request to be left out of both, besides the stay-on-top Qt asks for.
TEST_F(InstalledAlarmTest, TheChimeWindowHasItsTitleAndNoTaskbarEntry) {
    const auto program = startHidden(hourStrikingIn(10));
    QString chime;
    ASSERT_TRUE(waitUntil(
        [&] {
            chime = window(*program, QStringLiteral("整点报时"));
            return !chime.isEmpty();
        },
        30000))
        << xdotool.visibleWindowTitles(program->pid()).join(u',').toStdString();

    QProcess xprop;
    xprop.setProcessEnvironment(x.environment());
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), chime, QStringLiteral("_NET_WM_STATE"),
                 QStringLiteral("_NET_WM_WINDOW_TYPE")});
    ASSERT_TRUE(xprop.waitForFinished(10000)) << "xprop (x11-utils) did not run";
    const QString properties = QString::fromUtf8(xprop.readAllStandardOutput());
    for (const char* expected : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                 "_NET_WM_STATE_ABOVE", "_NET_WM_WINDOW_TYPE_UTILITY"}) {
        EXPECT_TRUE(properties.contains(QString::fromLatin1(expected)))
            << expected << " in " << properties.toStdString();
    }

    endProgram(*program);
}

// An autostart entry of an earlier version, named Velmora闹钟.desktop, is
// carried over at start to the name the desktop knows the program by.
TEST_F(InstalledAlarmTest, AStartMovesAnOlderAutostartEntryOver) {
    const QString folder = folders.path("config") + QStringLiteral("/autostart/");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile old(folder + QStringLiteral("Velmora闹钟.desktop"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Desktop Entry]\nType=Application\nName=Velmora闹钟\nExec=alarmdesk -hide\n");
    old.close();

    const auto program = startHidden();
    QFile moved(folder + QStringLiteral("org.velmora.alarmdesk.desktop"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("[Desktop Entry]\nIcon=org.velmora.alarmdesk\n"
                                          "Type=Application\nName=Velmora闹钟\n"
                                          "Exec=alarmdesk -hide\n"));
    EXPECT_FALSE(old.exists());

    endProgram(*program);
}
