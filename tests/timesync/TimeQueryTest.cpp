#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>

#include "ChronyServer.h"
#include "UdpResponder.h"
#include "alarmdesk/timesync/TimeQuery.h"

using namespace velmora::timesync;
using Status = QueryResult::Status;
using namespace std::chrono_literals;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

TEST(TimeQueryTest, ARealServerGivesItsTime) {
    ChronyServer chrony;
    ASSERT_TRUE(chrony.isReady()) << chrony.problem().toStdString();
    const QueryResult result = queryTime({kLoopback, chrony.port()}, 2000ms);
    ASSERT_EQ(result.status, Status::Replied) << result.reason.toStdString();
    // chronyd serves this machine's clock.
    const qint64 skew =
        qAbs(result.time.microsecondsSinceEpoch() / 1000 - QDateTime::currentMSecsSinceEpoch());
    EXPECT_LT(skew, 2000);
}

TEST(TimeQueryTest, AStoppedServerTimesOutAfterTheTimeOut) {
    ChronyServer chrony;
    ASSERT_TRUE(chrony.isReady()) << chrony.problem().toStdString();
    chrony.stop();
    QElapsedTimer elapsed;
    elapsed.start();
    const QueryResult result = queryTime({kLoopback, chrony.port()}, 1000ms);
    EXPECT_EQ(result.status, Status::TimedOut);
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_GE(elapsed.elapsed(), 900);
}

TEST(TimeQueryTest, SendsTheRequestAndReadsTheReply) {
    UdpResponder server(UdpResponder::reply(3913056000u, 0x80000000u));
    const QueryResult result = queryTime({kLoopback, server.port()}, 2000ms);
    ASSERT_EQ(result.status, Status::Replied) << result.reason.toStdString();
    EXPECT_EQ(result.time.unixSeconds, 1704067200u);
    EXPECT_EQ(result.time.milliseconds(), 500);
    EXPECT_EQ(server.lastRequest(), ntpRequest());
}

TEST(TimeQueryTest, UnsoundRepliesAreRefused) {
    struct Case {
        const char* what;
        QByteArray reply;
        UdpResponder::From from;
    };
    const Case cases[] = {
        {"from another port", UdpResponder::reply(3913056000u, 0), UdpResponder::From::OtherPort},
        {"stratum 0", UdpResponder::reply(3913056000u, 0, 0), UdpResponder::From::ServerPort},
        {"47 bytes", UdpResponder::reply(3913056000u, 0, 2, 47), UdpResponder::From::ServerPort},
    };
    for (const Case& c : cases) {
        UdpResponder server(c.reply, c.from);
        const QueryResult result = queryTime({kLoopback, server.port()}, 2000ms);
        EXPECT_EQ(result.status, Status::BadReply) << c.what << result.reason.toStdString();
        EXPECT_FALSE(result.reason.isEmpty()) << c.what;
        EXPECT_EQ(server.requestCount(), 1) << c.what;
    }
}

TEST(TimeQueryTest, AnUnknownHostCannotBeAsked) {
    const QueryResult result = queryTime({QStringLiteral("no-such-host.invalid"), 123}, 1000ms);
    EXPECT_EQ(result.status, Status::CannotSend);
    EXPECT_TRUE(result.reason.contains(QStringLiteral("no-such-host.invalid")));
}

}  // namespace
