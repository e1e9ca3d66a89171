/*
 * Runs queryTime over real UDP sockets on the loopback address, first against chronyd and then
 * against UdpResponder, which can send forged, stray or unsound replies. Each test starts a server
 * on a free port, asks it once and checks the status, the reason and, where it matters, how long
 * the query took. The outcomes kept apart are a reply, a time-out, a bad reply and a request that
 * could not be sent. The responder's replies carry the year 2100 where the time has to pass the
 * build-day floor.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>

#include "ChronyServer.h"
#include "UdpResponder.h"
#include "alarmdesk/timesync/TimeQuery.h"

using namespace velmora::timesync;
using QueryStatus = QueryResult::Status;
using namespace std::chrono_literals;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");
constexpr quint32 kUnix2100 = 4102444800u;

TEST(TimeQueryTest, ARealServerGivesItsTime) {
    ChronyServer chrony;
    ASSERT_TRUE(chrony.isReady()) << chrony.problem().toStdString();
    const QueryResult result = queryTime({kLoopback, chrony.port()}, 2000ms);
    ASSERT_EQ(result.status, QueryStatus::Replied) << result.reason.toStdString();
    // chronyd serves this machine's clock.
    const qint64 skew =
        qAbs(result.time.microsecondsSinceEpoch() / 1000 - QDateTime::currentMSecsSinceEpoch());
    // The limit leaves room for the time that passes between chronyd's reply and the reading of
    // the clock here.
    EXPECT_LT(skew, 2000);
}

TEST(TimeQueryTest, AStoppedServerTimesOutAfterTheTimeOut) {
    ChronyServer chrony;
    ASSERT_TRUE(chrony.isReady()) << chrony.problem().toStdString();
    chrony.stop();
    QElapsedTimer elapsed;
    elapsed.start();
    const QueryResult result = queryTime({kLoopback, chrony.port()}, 1000ms);
    EXPECT_EQ(result.status, QueryStatus::TimedOut);
    EXPECT_FALSE(result.reason.isEmpty());
    // A datagram to a closed local port can bring back an ICMP error at once; the query must still
    // wait out its time. The bound is 100 ms below the time-out to allow for timer slack.
    EXPECT_GE(elapsed.elapsed(), 900);
}

TEST(TimeQueryTest, SendsTheRequestAndReadsTheReply) {
    UdpResponder server(UdpResponder::reply(kNtp2100, 0x80000000u));
    const QueryResult result = queryTime({kLoopback, server.port()}, 2000ms);
    ASSERT_EQ(result.status, QueryStatus::Replied) << result.reason.toStdString();
    // kNtp2100 has wrapped, so this needs the era after 2036: 2016466304 + 2^32 - 2208988800 =
    // 4102444800.
    EXPECT_EQ(result.time.unixSeconds, kUnix2100);
    EXPECT_EQ(result.time.milliseconds(), 500);
    // The responder stores the request before it sends the reply, so it is there once a reply has
    // been read.
    const QByteArray request = server.lastRequest();
    ASSERT_EQ(request.size(), 48);
    EXPECT_EQ(quint8(request[0]), 0x0B);
}

TEST(TimeQueryTest, StraysAreIgnoredUntilTheReplyOrTheTimeOut) {
    {
        // Both datagrams echo the request and hold the same time, so only the sender's port tells
        // the stray from the reply.
        UdpResponder server(UdpResponder::reply(kNtp2100, 0),
                            UdpResponder::From::OtherPortThenServerPort);
        const QueryResult result = queryTime({kLoopback, server.port()}, 2000ms);
        EXPECT_EQ(result.status, QueryStatus::Replied) << result.reason.toStdString();
    }
    struct Case {
        const char* what;
        UdpResponder::From from;
        UdpResponder::Echo echo;
    };
    // Each row breaks one condition and keeps the other: a wrong port with the right echo, then
    // the right port without an echo.
    const Case cases[] = {
        {"only from another port", UdpResponder::From::OtherPort, UdpResponder::Echo::Request},
        {"not echoing the request", UdpResponder::From::ServerPort, UdpResponder::Echo::Nothing},
    };
    for (const Case& c : cases) {
        UdpResponder server(UdpResponder::reply(kNtp2100, 0), c.from, c.echo);
        QElapsedTimer elapsed;
        elapsed.start();
        const QueryResult result = queryTime({kLoopback, server.port()}, 1000ms);
        EXPECT_EQ(result.status, QueryStatus::TimedOut) << c.what;
        // The text counts one ignored datagram. The responder sends one per request here, so a
        // repeated request would raise the count and fail the match.
        EXPECT_TRUE(result.reason.contains(QStringLiteral("忽略了1个无关的数据报")))
            << c.what << result.reason.toStdString();
        EXPECT_GE(elapsed.elapsed(), 900) << c.what;
    }
}

TEST(TimeQueryTest, UnsoundRepliesAreRefused) {
    struct Case {
        const char* what;
        QByteArray reply;
        UdpResponder::From from;
    };
    // 47 bytes still hold the originate time at bytes 24 to 31, so the echo is right and the reply
    // is refused as bad instead of ignored as a stray. 2208988800 NTP seconds are Unix time 0.
    const Case cases[] = {
        {"stratum 0", UdpResponder::reply(kNtp2100, 0, 0), UdpResponder::From::ServerPort},
        {"47 bytes", UdpResponder::reply(kNtp2100, 0, 2, 47), UdpResponder::From::ServerPort},
        {"1970", UdpResponder::reply(2208988800u, 0), UdpResponder::From::ServerPort},
    };
    for (const Case& c : cases) {
        UdpResponder server(c.reply, c.from);
        const QueryResult result = queryTime({kLoopback, server.port()}, 2000ms);
        EXPECT_EQ(result.status, QueryStatus::BadReply) << c.what << result.reason.toStdString();
        EXPECT_FALSE(result.reason.isEmpty()) << c.what;
        // A bad reply ends the query; it is not asked again.
        EXPECT_EQ(server.requestCount(), 1) << c.what;
    }
}

TEST(TimeQueryTest, AnUnknownHostCannotBeAsked) {
    // A name with an empty label: the resolver refuses it without asking a
    // name server, so nothing leaves the machine.
    const QueryResult result = queryTime({QStringLiteral("no-such-host..invalid"), 123}, 1000ms);
    EXPECT_EQ(result.status, QueryStatus::CannotSend);
    EXPECT_TRUE(result.reason.contains(QStringLiteral("no-such-host..invalid")));
}

}  // namespace
