/*
 * Drives the stopwatch page through mouse clicks and direct calls, and compares its label,
 * buttons, lap list, saved file and clipboard with what each state should show. The fixture shows
 * a fresh page for each test and records message boxes instead of letting them wait for an answer.
 * Some tests feed ticks by hand, so the expected reading is exact; others let real time pass and
 * check only order and bounds. Save tests replace the file chooser before they click, so no file
 * dialog needs a user.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "alarmdesk/ui/pages/CTimerDlg.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/Wait.h"
#include "ui/PageTestSupport.h"

using pagetest::child;
using velmora::test::spinFor;
using velmora::test::waitUntil;
using State = CTimerDlg::State;

namespace {

// Milliseconds are cut down to hundredths, not rounded: 59 hours, 59 minutes and 59'999 ms still
// read 59:59:59 99. For 3'723'450 the parts are 1 h, 2 min, 3 s and 450 ms, which gives 01:02:03
// 45.
TEST(StopwatchReadingTest, FormatsHoursMinutesSecondsAndHundredths) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00 00"},
        {10, "00:00:00 01"},
        {59'990, "00:00:59 99"},
        {3'723'450, "01:02:03 45"},
        {59LL * 3'600'000 + 59 * 60'000 + 59'999, "59:59:59 99"},
        {60LL * 3'600'000, "00:00:00 00"},  // the hours wrap after 59
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(CTimerDlg::FormatReading(ms), QString::fromLatin1(text)) << ms;
    }
}

class StopwatchPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        page.resize(600, 270);
        page.show();
        // The clicks go to a real window, so the tests start only once it is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    QPushButton* button(const char* name) { return child<QPushButton>(page, name); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QString reading() { return child<QLabel>(page, "id1054")->text(); }
    QListWidget* laps() { return child<QListWidget>(page, "id1003"); }

    // The caption of 1047 and whether "停止" and "记录" can be pressed.
    void expectButtons(const char* caption, bool stop, bool lap) {
        EXPECT_EQ(button("id1047")->text(), QString::fromUtf8(caption));
        EXPECT_EQ(button("id1050")->isEnabled(), stop) << caption;
        EXPECT_EQ(button("id1049")->isEnabled(), lap) << caption;
    }
    // Readings are compared as text. That works because each field has two digits with leading
    // zeros, so text order is time order until the hours wrap. Gives up after 3 seconds.
    bool readingPasses(const QString& floor) {
        return waitUntil([&] { return reading() > floor; }, 3000);
    }

    velmora::web::MessageBoxRecorder messages;
    CTimerDlg page;
};

TEST_F(StopwatchPageTest, EachTickIsTenMilliseconds) {
    expectButtons("开始", false, false);
    EXPECT_EQ(reading(), QStringLiteral("00:00:00 00"));
    // 372'345 ticks of 10 ms make 3'723'450 ms, or 01:02:03 45. The page is not started first, so
    // no ticks of its own are added to the count.
    for (int i = 0; i < 372'345; ++i) {
        page.OnTimer(CTimerDlg::kTimerId);
    }
    // Were this foreign id counted, the total would be 3'723'460 and the reading would end in 46.
    page.OnTimer(1);  // not the stopwatch's
    ASSERT_TRUE(waitUntil([&] { return reading() == u"01:02:03 45"; }, 2000))
        << reading().toStdString();
    EXPECT_EQ(page.elapsedMs(), 3'723'450);
}

TEST_F(StopwatchPageTest, StartPauseResumeStopAndReset) {
    click("id1047");
    expectButtons("暂停", true, true);
    ASSERT_TRUE(readingPasses(QStringLiteral("00:00:00 10")));

    // A paused page can still be stopped, but takes no laps.
    click("id1047");
    expectButtons("继续", true, false);
    const QString paused = reading();
    spinFor(150);
    EXPECT_EQ(reading(), paused);
    EXPECT_EQ(CTimerDlg::FormatReading(page.elapsedMs()), paused);

    click("id1047");
    expectButtons("暂停", true, true);
    ASSERT_TRUE(readingPasses(paused));  // on from the kept reading
    // The lap is taken before the stop so that the list has something to keep: stopping zeroes
    // elapsedMs() but leaves the label and the laps alone.
    click("id1049");
    click("id1050");
    expectButtons("开始", false, false);
    const QString stopped = reading();
    spinFor(150);
    EXPECT_EQ(reading(), stopped);  // the last reading stays on screen
    EXPECT_GT(stopped, paused);
    EXPECT_EQ(page.elapsedMs(), 0);
    EXPECT_EQ(laps()->count(), 1);

    click("id1047");  // a new start clears the reading and the laps
    EXPECT_EQ(laps()->count(), 0);
    EXPECT_LT(reading(), stopped);
    ASSERT_TRUE(readingPasses(QStringLiteral("00:00:00 05")));
    // Unlike stop, reset also puts the label back to zero.
    click("id1048");
    expectButtons("开始", false, false);
    EXPECT_EQ(reading(), QStringLiteral("00:00:00 00"));
    spinFor(100);
    EXPECT_EQ(reading(), QStringLiteral("00:00:00 00"));
    EXPECT_FALSE(page.isRunning());
}

// The timer's thread wakes a little after each deadline; a pause just after
// one still counts that tick, and never more than the time that has passed.
TEST_F(StopwatchPageTest, PauseCountsEveryTickDueBeforeIt) {
    using namespace std::chrono;
    for (int run = 0; run < 20; ++run) {
        const auto before = steady_clock::now();
        page.OnStartPause();
        const auto after = steady_clock::now();
        // Sleeping blocks this thread, so its event loop delivers nothing meanwhile. The ticks due
        // at 10, 20, 30, 40 and 50 ms have passed by the wake-up, which is why at least 50 is
        // expected below.
        std::this_thread::sleep_until(after + 50ms + 20us);
        page.OnStartPause();
        const auto paused = steady_clock::now();
        ASSERT_EQ(page.state(), State::Paused);
        EXPECT_GE(page.elapsedMs(), 50) << run;
        // The upper bound runs from before the start call to after the pause call, the widest span
        // the stopwatch can have measured.
        EXPECT_LE(page.elapsedMs(), duration_cast<milliseconds>(paused - before).count()) << run;
        EXPECT_EQ(page.display(), CTimerDlg::FormatReading(page.elapsedMs()));
        // Without the reset the next run would resume from this total and exceed its bound.
        page.OnReset();
    }
}

TEST_F(StopwatchPageTest, LapsAreSavedWithCrLfAndReadBackByteForByte) {
    click("id1047");
    for (int i = 0; i < 3; ++i) {
        // Waits for the reading to move on before each lap, so the three laps differ and the first
        // sorts before the last.
        ASSERT_TRUE(readingPasses(reading()));
        click("id1049");
    }
    click("id1047");
    ASSERT_EQ(laps()->count(), 3);
    EXPECT_EQ(laps()->currentRow(), 2);
    const QRegularExpression format(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\d\\d$"));
    QByteArray expected;
    for (const QString& lap : page.laps()) {
        EXPECT_TRUE(format.match(lap).hasMatch()) << lap.toStdString();
        // The file ends each lap with CR LF, the last one included, while the clipboard text
        // checked below joins the laps with a bare line feed and has none at the end.
        expected += lap.toLatin1() + "\r\n";
    }
    EXPECT_LT(page.laps()[0], page.laps()[2]);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("laps.txt"));
    page.setFileChooser([&] { return std::optional<QString>(path); });
    click("id1053");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("保存成功！"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), expected);

    click("id1052");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page.laps().join(u'\n'));
}

TEST_F(StopwatchPageTest, NothingToSaveOrCopyAndCancelledSave) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    int chooserCalls = 0;
    page.setFileChooser([&] {
        ++chooserCalls;
        return std::optional<QString>();
    });
    // With no laps both buttons report that there is no data. Save does so before it asks for a
    // file, hence no chooser call, and copy leaves the clipboard as it was.
    click("id1053");
    click("id1052");
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("没有数据！"));
    EXPECT_EQ(messages.shown()[1].text, QStringLiteral("没有数据！"));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    click("id1047");
    click("id1049");
    click("id1050");
    // An empty optional stands for a cancelled chooser: it is asked once, and the message count
    // stays at the two from above.
    click("id1053");  // cancelled
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(messages.shown().size(), 2);

    click("id1051");
    EXPECT_EQ(laps()->count(), 0);
}

TEST_F(StopwatchPageTest, UnwritableFileIsNamedAndNothingIsCalledSaved) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder stands where the file should go; another file's folder is missing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("busy")));
    const QString targets[] = {dir.filePath(QStringLiteral("busy")),
                               dir.filePath(QStringLiteral("missing/laps.txt"))};
    click("id1047");
    click("id1049");
    click("id1050");
    for (const QString& target : targets) {
        messages.clear();
        page.setFileChooser([&] { return std::optional<QString>(target); });
        click("id1053");
        ASSERT_EQ(messages.shown().size(), 1) << target.toStdString();
        const QString text = messages.shown()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("保存失败！"))) << text.toStdString();
        // The message has to name the path, so a user can tell which target failed.
        EXPECT_TRUE(text.contains(target)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("保存成功")));
    }
    // The failed attempts must not have replaced the folder or created the missing one.
    EXPECT_TRUE(QFileInfo(targets[0]).isDir());
    EXPECT_FALSE(QFile::exists(targets[1]));
}

}  // namespace
