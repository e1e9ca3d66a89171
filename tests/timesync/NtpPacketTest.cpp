#include <gtest/gtest.h>

#include "UdpResponder.h"
#include "alarmdesk/timesync/NtpPacket.h"

using namespace velmora::timesync;

namespace {

// 2024-01-01 00:00:00 UTC in NTP seconds (from 1900).
constexpr quint32 kNtp2024 = 3913056000u;
constexpr quint32 kUnix2024 = 1704067200u;

TEST(NtpPacketTest, RequestIsVersionOneClientModeAndZeroes) {
    const QByteArray request = ntpRequest();
    ASSERT_EQ(request.size(), 48);
    EXPECT_EQ(quint8(request[0]), 0x0B);
    EXPECT_EQ(request.mid(1), QByteArray(47, '\0'));
}

TEST(NtpPacketTest, TransmitTimeBecomesUnixTimeWithItsFraction) {
    struct Case {
        quint32 seconds;
        quint32 fraction;
        quint32 unixSeconds;
        int milliseconds;
        qint64 microseconds;
    };
    const Case cases[] = {
        {kNtp2024, 0x80000000u, kUnix2024, 500, qint64(kUnix2024) * 1000000 + 500000},
        {kNtp2024, 0xFFFFFFFFu, kUnix2024, 999, qint64(kUnix2024) * 1000000 + 999999},
        {kNtp2024, 1, kUnix2024, 0, qint64(kUnix2024) * 1000000},
        // After the NTP era rolls over in 2036 the seconds start again at 0.
        {5, 0, 2085978501u, 0, qint64(2085978501u) * 1000000},
    };
    for (const Case& c : cases) {
        const ReplyCheck check = checkNtpReply(UdpResponder::reply(c.seconds, c.fraction));
        ASSERT_TRUE(check.accepted) << check.reason.toStdString();
        EXPECT_EQ(check.time.unixSeconds, c.unixSeconds);
        EXPECT_EQ(check.time.milliseconds(), c.milliseconds);
        EXPECT_EQ(check.time.microsecondsSinceEpoch(), c.microseconds);
    }
}

TEST(NtpPacketTest, OnlySoundServerRepliesAreAccepted) {
    struct Case {
        const char* what;
        QByteArray datagram;
        bool accepted;
    };
    const Case cases[] = {
        {"48 bytes", UdpResponder::reply(kNtp2024, 0), true},
        {"longer (extension fields)", UdpResponder::reply(kNtp2024, 0, 2, 68), true},
        {"47 bytes", UdpResponder::reply(kNtp2024, 0, 2, 47), false},
        {"empty", QByteArray(), false},
        {"stratum 0 (kiss of death)", UdpResponder::reply(kNtp2024, 0, 0), false},
        {"stratum 1", UdpResponder::reply(kNtp2024, 0, 1), true},
        {"stratum 15", UdpResponder::reply(kNtp2024, 0, 15), true},
        {"stratum 16", UdpResponder::reply(kNtp2024, 0, 16), false},
        {"client mode", UdpResponder::reply(kNtp2024, 0, 2, 48, 0x23), false},
        {"broadcast mode", UdpResponder::reply(kNtp2024, 0, 2, 48, 0x25), false},
        {"leap indicator 3", UdpResponder::reply(kNtp2024, 0, 2, 48, 0xE4), false},
        {"leap indicator 1", UdpResponder::reply(kNtp2024, 0, 2, 48, 0x64), true},
        {"no transmit time", UdpResponder::reply(0, 0), false},
        {"version 1 reply", UdpResponder::reply(kNtp2024, 0, 8, 48, 0x0C), true},
    };
    for (const Case& c : cases) {
        const ReplyCheck check = checkNtpReply(c.datagram);
        EXPECT_EQ(check.accepted, c.accepted) << c.what;
        EXPECT_EQ(check.reason.isEmpty(), c.accepted) << c.what;
    }
}

}  // namespace
