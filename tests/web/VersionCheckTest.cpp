/*
 * Runs version checks from the HTTP request to the message box and the opened link, against a
 * local test server. The fixture replaces the link opener and records message boxes, so a test
 * sets the server's answer and the user's answer first, lets runCheck() wait for the end of the
 * check, and then reads what was shown and opened. A body holds fields separated by "|": the
 * version comes first and the description follows the second bar. The last tests call the version
 * text functions directly, without server or fixture.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include "HttpTestServer.h"
#include "shared/platform/Gb18030.h"
#include "shared/platform/OpenLink.h"
#include "shared/web/MessageBoxRecorder.h"
#include "shared/web/VersionCheck.h"

using namespace velmora::web;

namespace {

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The opener is global and captures this fixture, so it must not stay installed after the
        // test; TearDown() puts an empty one in its place.
        velmora::platform::setLinkOpener([this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
    }
    void TearDown() override { velmora::platform::setLinkOpener({}); }

    // Starts from the program's real settings and replaces just the addresses and the version, so
    // captions, texts and flags under test are the real ones.
    VersionCheckProgram alarm(const QString& ownVersion) {
        VersionCheckProgram program = VersionCheckProgram::alarm();
        program.siteRoot = QStringLiteral("http://www.velmora.example");
        program.versionUrl = server.url("/ad/clock/version.php");
        program.ownVersion = ownVersion;
        return program;
    }

    // Serves `body` as the version page and runs one check to its end.
    void runCheck(const QByteArray& body, const VersionCheckProgram& program, bool explicitCheck) {
        server.setResponse("/ad/clock/version.php", {200, body, "text/plain"});
        runCheck(program, explicitCheck);
    }
    void runCheck(const VersionCheckProgram& program, bool explicitCheck) {
        // The spy can be connected only once the check exists, so this relies on finished being
        // emitted later, from the event loop, and not inside StartVersionCheck(). A failed ASSERT
        // leaves this helper but not the calling test, which is why the tests assert the number of
        // boxes before they call first().
        VersionCheck* check = StartVersionCheck(nullptr, explicitCheck, program);
        QSignalSpy finished(check, &VersionCheck::finished);
        ASSERT_TRUE(finished.wait(10000));
    }

    HttpTestServer server;
    MessageBoxRecorder boxes;
    QStringList opened;
};

TEST_F(VersionCheckTest, NewerVersionAsksAndOpensTheSiteRootOnYes) {
    // The answer has to be set beforehand, because the question is put and answered while
    // runCheck() is waiting.
    boxes.setNextAnswer(QMessageBox::Yes);
    runCheck(QByteArrayLiteral("2.0.1.3|x|修复若干问题|"), alarm(QStringLiteral("2.0.1.2")), false);

    ASSERT_EQ(boxes.shown().size(), 1);
    const MessageBoxRequest& box = boxes.shown().first();
    EXPECT_EQ(box.text,
              QStringLiteral("发现新版本: 2.0.1.3 是否下载更新?\n新版更新内容：\n修复若干问题\n"));
    EXPECT_EQ(box.caption, QStringLiteral("Velmora闹钟版本检测"));
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.topMost);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.velmora.example")});
}

TEST_F(VersionCheckTest, NoOnTheQuestionOpensNothing) {
    boxes.setNextAnswer(QMessageBox::No);
    runCheck(QByteArrayLiteral("2.0.1.3|x|"), alarm(QStringLiteral("2.0.1.2")), true);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

// Lines are joined with a blank in front of each, which is why both description lines are expected
// to start with one. Each bar after a description part becomes a line break, so "新增书签|" gives "
// 新增书签" and a new line.
TEST_F(VersionCheckTest, SeveralLinesBecomeSeveralDescriptionLines) {
    // CR LF line ends; the text after the last "|" is ignored.
    runCheck(QByteArrayLiteral("3.0.0.0|x|\r\n新增书签|\r\n修复崩溃|tail\r\n"),
             alarm(QStringLiteral("2.0.1.2")), false);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text,
              QStringLiteral(
                  "发现新版本: 3.0.0.0 是否下载更新?\n新版更新内容：\n 新增书签\n 修复崩溃\n"));
}

// The other tests send the literal's own bytes; here the same text goes out as GB18030 and must
// give the same description.
TEST_F(VersionCheckTest, Gb18030ResponseIsDecoded) {
    runCheck(velmora::platform::toGb18030(QStringLiteral("2.0.1.3|x|修复若干问题|")),
             alarm(QStringLiteral("2.0.1.2")), false);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().text.endsWith(QStringLiteral("\n修复若干问题\n")));
}

// Versions compare part by part as numbers.
TEST_F(VersionCheckTest, OlderOrEqualServerVersionIsUpToDate) {
    struct Case {
        const char* server;
        const char* own;
    };
    // In the first case the third part decides, 0 against 1, although 12 is greater than 2 in the
    // fourth. In the last case 1 against 2 decides at once and the 99s do not count.
    for (const Case& c :
         {Case{"2.0.0.12", "2.0.1.2"}, Case{"2.0.1.2", "2.0.1.2"}, Case{"1.9.99.99", "2.0.0.0"}}) {
        // The recorder keeps boxes from earlier rounds, so without clearing it the count of one
        // would fail in the second round.
        boxes.clear();
        runCheck(QByteArray(c.server) + "|x|", alarm(QString::fromLatin1(c.own)), true);
        ASSERT_EQ(boxes.shown().size(), 1) << c.server;
        EXPECT_EQ(boxes.shown().first().text,
                  QStringLiteral("感谢您使用Velmora闹钟，当前已经是最新版本, 无须升级。"))
            << c.server << " vs " << c.own;
        EXPECT_EQ(boxes.shown().first().buttons, QMessageBox::Ok);
    }
}

TEST_F(VersionCheckTest, NewerByLaterPartOrUnreadableOwnVersionIsOffered) {
    struct Case {
        const char* server;
        const char* own;
    };
    // 2.0.2.0 against 2.0.1.12: summing parts by powers of ten would call it older.
    for (const Case& c :
         {Case{"2.0.2.0", "2.0.1.12"}, Case{"2.0.1.3", "2.0.1"}, Case{"0.0.0.1", ""}}) {
        boxes.clear();
        runCheck(QByteArray(c.server) + "|x|", alarm(QString::fromLatin1(c.own)), false);
        ASSERT_EQ(boxes.shown().size(), 1) << c.server << " vs " << c.own;
        EXPECT_TRUE(boxes.shown().first().text.startsWith(QStringLiteral("发现新版本:")));
    }
}

TEST_F(VersionCheckTest, BadResponsesFailWithTheProgramsMessage) {
    const QByteArray field = "2.0.1.3|x|";
    // Joining puts one blank before the line: 499 more characters make 501.
    const QByteArray tooLong = field + QByteArray(499 - field.size() + 1, 'a');
    // Three ways to be unusable: a version without any bar, an empty body, and a text one
    // character over the limit. The field has 10 characters, so the long body gets 490 more, which
    // makes 500, and 501 with the blank.
    const QList<QByteArray> bodies = {"2.0.1.3", "", tooLong};
    for (const QByteArray& body : bodies) {
        boxes.clear();
        runCheck(body, alarm(QStringLiteral("2.0.1.2")), true);
        ASSERT_EQ(boxes.shown().size(), 1) << body.size();
        EXPECT_EQ(boxes.shown().first().text, QStringLiteral("版本检测失败,请稍候重试!"));
        EXPECT_EQ(boxes.shown().first().caption, QStringLiteral("Velmora闹钟版本检测"));
        EXPECT_TRUE(boxes.shown().first().topMost);
    }
    // 500 characters are still a response.
    boxes.clear();
    // Here 10 + 489 characters make 499, and the joining blank brings them to exactly 500. The
    // missing bar at the end does not spoil the response.
    runCheck(field + QByteArray(499 - field.size(), 'a'), alarm(QStringLiteral("2.0.1.2")), true);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().text.startsWith(QStringLiteral("发现新版本:")));
}

TEST_F(VersionCheckTest, NetworkFailuresFailLoudlyOnlyWhenAsked) {
    VersionCheckProgram notFound = alarm(QStringLiteral("2.0.1.2"));
    notFound.versionUrl = server.url("/missing.php");
    VersionCheckProgram refused = alarm(QStringLiteral("2.0.1.2"));
    refused.versionUrl = HttpTestServer::refusedUrl("/ad/clock/version.php");
    // An HTTP error and a refused connection must look the same to the user. Each is run twice: a
    // check the user asked for reports the failure, a background check stays silent.
    for (const VersionCheckProgram& program : {notFound, refused}) {
        boxes.clear();
        runCheck(program, true);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().text, QStringLiteral("版本检测失败,请稍候重试!"));
        boxes.clear();
        runCheck(program, false);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

TEST_F(VersionCheckTest, PageThatTricklesInFailsAtItsDeadline) {
    // One byte every 400 ms: the answer would take over ten seconds.
    server.setResponse("/ad/clock/version.php",
                       {200, "2.0.1.3|x|修复若干问题|", "text/plain", 0, 400});
    // The answer has 29 bytes, so it needs about 11.6 s, longer than the 10 s runCheck() waits.
    // The gaps of 400 ms are shorter than the deadline, so the check can end in time only if the
    // deadline covers the whole fetch and does not start anew with each byte.
    VersionCheckProgram program = alarm(QStringLiteral("2.0.1.2"));
    program.fetchDeadlineMs = 1000;
    runCheck(program, true);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("版本检测失败,请稍候重试!"));
    // The test shortens the deadline, so the real default is pinned here separately.
    EXPECT_EQ(VersionCheckProgram::alarm().fetchDeadlineMs, 30000);
}

TEST_F(VersionCheckTest, ReaderTexts) {
    VersionCheckProgram reader = VersionCheckProgram::reader();
    reader.versionUrl = server.url("/ad/reader/version.php");
    reader.ownVersion = QStringLiteral("2.0.1.2");
    server.setResponse("/ad/reader/version.php", {200, "2.0.1.2|x|", "text/plain"});
    runCheck(reader, true);
    server.setResponse("/ad/reader/version.php", {200, "2.0.1.2", "text/plain"});
    runCheck(reader, true);
    // Both runs are read together: index 0 is the up-to-date answer, index 1 the failure from a
    // body without bars. The reader's failure box has an empty caption, unlike the alarm's.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("已经是最新版本"));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Velmora阅读器版本升级"));
    EXPECT_FALSE(boxes.shown()[0].topMost);
    EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("版本检测失败,请稍候重试!"));
    EXPECT_TRUE(boxes.shown()[1].caption.isEmpty());
}

TEST_F(VersionCheckTest, RequestBypassesCachesAndNamesTheProgram) {
    runCheck("2.0.1.2|x|", alarm(QStringLiteral("2.0.1.2")), false);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& headers = server.requests().first().headers;
    // Names are looked up in lower case, and the program is identified by its Qt application name.
    EXPECT_EQ(headers.value("user-agent"), QCoreApplication::applicationName().toUtf8());
    EXPECT_EQ(headers.value("cache-control"), "no-cache");
}

TEST_F(VersionCheckTest, SlowServerDoesNotBlockTheGuiThread) {
    server.setResponse("/ad/clock/version.php", {200, "2.0.1.2|x|", "text/plain", 600});
    QElapsedTimer clock;
    clock.start();
    VersionCheck* check = StartVersionCheck(nullptr, false, alarm(QStringLiteral("2.0.1.2")));
    // The server holds its answer back for 600 ms, so a start that waited for it could not return
    // within 300.
    EXPECT_LT(clock.elapsed(), 300);
    QSignalSpy finished(check, &VersionCheck::finished);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // At 20 ms a tick, 600 ms allow about 30 ticks. Asking for 10 leaves room for a busy machine
    // while still failing if the event loop stands still.
    ticker.start(20);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_GE(ticks, 10);  // the GUI thread kept running its timers meanwhile
}

TEST(VersionText, FourDottedParts) {
    // Missing parts are filled with zeros, so 2.1 becomes 2.1.0.0. A part of 70000, a fifth part
    // or an empty text gives an empty result instead of a shortened version.
    EXPECT_EQ(fileVersionText(QStringLiteral("1.0.0.0")), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(fileVersionText(QStringLiteral("2.1")), QStringLiteral("2.1.0.0"));
    EXPECT_EQ(fileVersionText(QStringLiteral("1.70000")), QString());
    EXPECT_EQ(fileVersionText(QStringLiteral("1.2.3.4.5")), QString());
    EXPECT_EQ(fileVersionText(QString()), QString());
    EXPECT_EQ(GetFileVersionText(), fileVersionText(QStringLiteral(VELMORA_VERSION)));
    // Needed beside the comparison above, which would also hold if the built-in version were
    // unreadable and both sides were empty.
    EXPECT_FALSE(GetFileVersionText().isEmpty());
}

TEST(VersionText, PartsCompareAsLeadingNumbers) {
    // The sign of the result gives the order. Leading blanks are skipped, missing parts count as 0
    // and letters after a number are dropped: "2.0b.1x" reads as 2, 0, 1 and equals 2.0.1. A part
    // too long for an integer must still compare equal to itself.
    EXPECT_LT(compareVersions(QStringLiteral("2.0.1.12"), QStringLiteral("2.0.2.0")), 0);
    EXPECT_GT(compareVersions(QStringLiteral(" 2.0.1.3"), QStringLiteral("2.0.1.2")), 0);
    EXPECT_EQ(compareVersions(QStringLiteral("2.0"), QStringLiteral("2.0.0.0")), 0);
    EXPECT_EQ(compareVersions(QStringLiteral("2.0b.1x"), QStringLiteral("2.0.1")), 0);
    EXPECT_EQ(compareVersions(QStringLiteral("99999999999999999999999.1"),
                              QStringLiteral("99999999999999999999999.1")),
              0);
}

}  // namespace
