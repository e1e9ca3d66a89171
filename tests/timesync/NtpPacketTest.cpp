/*
 * Checks how NTP requests are built and how replies are judged, on datagrams in memory without a
 * network. UdpResponder's static helpers forge the replies, and check() makes each one answer a
 * request with the fixed transmit time kTransmit before it goes to checkNtpReply. The result is
 * accepted, refused with a reason, or a stray that belongs to no request of ours. The time floor
 * is 0 except where the build day itself is tested, so fixed dates such as 2024 stay usable.
 */
#include <gtest/gtest.h>

#include <QtEndian>

#include "UdpResponder.h"
#include "alarmdesk/timesync/NtpPacket.h"

using namespace velmora::timesync;

namespace {

// 2024-01-01 00:00:00 UTC in NTP seconds (from 1900).
constexpr quint32 kNtp2024 = 3913056000u;
constexpr quint32 kUnix2024 = 1704067200u;
constexpr quint64 kTransmit = 0x0123456789ABCDEFull;

// A reply to the request with kTransmit, checked without the build-day floor.
ReplyCheck check(const QByteArray& reply, quint32 notBefore = 0) {
    // The echo goes in first, so that a refusal comes from the field under test and not from a
    // missing originate time. A reply under 32 bytes has no room for it and stays unchanged.
    return checkNtpReply(UdpResponder::answering(reply, ntpRequest(kTransmit).datagram), kTransmit,
                         notBefore);
}

TEST(NtpPacketTest, RequestIsVersionOneClientModeWithARandomTransmitTime) {
    const NtpRequest request = ntpRequest();
    ASSERT_EQ(request.datagram.size(), 48);
    // 0x0B is 00 001 011 in bits: leap indicator 0, version 1, mode 3 (client).
    EXPECT_EQ(quint8(request.datagram[0]), 0x0B);
    EXPECT_EQ(request.datagram.mid(1, 39), QByteArray(39, '\0'));
    EXPECT_EQ(qFromBigEndian<quint64>(request.datagram.constData() + 40), request.transmit);
    EXPECT_NE(request.transmit, 0u);
    EXPECT_NE(ntpRequest().transmit, request.transmit);
}

TEST(NtpPacketTest, TransmitTimeBecomesUnixTimeWithItsFraction) {
    struct Case {
        quint32 seconds;
        quint32 fraction;
        quint32 unixSeconds;
        int milliseconds;
        qint64 microseconds;
    };
    // The fraction counts units of 1/2^32 s and is cut, not rounded: 0x80000000 is 500 ms,
    // 0xFFFFFFFF stays at 999999 microseconds, and 1 (about 0.23 ns) gives 0. In the last row 2^32
    // - 2208988800 + 5 = 2085978501.
    const Case cases[] = {
        {kNtp2024, 0x80000000u, kUnix2024, 500, qint64(kUnix2024) * 1000000 + 500000},
        {kNtp2024, 0xFFFFFFFFu, kUnix2024, 999, qint64(kUnix2024) * 1000000 + 999999},
        {kNtp2024, 1, kUnix2024, 0, qint64(kUnix2024) * 1000000},
        // After the NTP era rolls over in 2036 the seconds start again at 0.
        {5, 0, 2085978501u, 0, qint64(2085978501u) * 1000000},
    };
    for (const Case& c : cases) {
        const ReplyCheck result = check(UdpResponder::reply(c.seconds, c.fraction));
        ASSERT_TRUE(result.accepted) << result.reason.toStdString();
        EXPECT_EQ(result.time.unixSeconds, c.unixSeconds);
        EXPECT_EQ(result.time.milliseconds(), c.milliseconds);
        EXPECT_EQ(result.time.microsecondsSinceEpoch(), c.microseconds);
    }
}

TEST(NtpPacketTest, OnlySoundServerRepliesAreAccepted) {
    struct Case {
        const char* what;
        QByteArray datagram;
        bool accepted;
    };
    // The fifth argument of reply() is the first header byte: two bits of leap indicator, three of
    // version, three of mode. 0x23 has mode 3, 0x25 mode 5, 0xE4 leap indicator 3 (clock not
    // synchronized), 0x64 leap indicator 1, and 0x0C version 1 with mode 4.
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
        const ReplyCheck result = check(c.datagram);
        EXPECT_EQ(result.accepted, c.accepted) << c.what;
        EXPECT_EQ(result.reason.isEmpty(), c.accepted) << c.what;
        // The empty datagram echoes nothing and still must not count as a stray, so the length has
        // to be judged before the originate time.
        EXPECT_FALSE(result.stray) << c.what;
    }
}

TEST(NtpPacketTest, AReplyThatDoesNotEchoTheRequestIsAStray) {
    const QByteArray reply = UdpResponder::reply(kNtp2024, 0);
    struct Case {
        const char* what;
        QByteArray datagram;
    };
    const Case cases[] = {
        {"no originate time", reply},
        {"another request's", UdpResponder::answering(reply, ntpRequest(kTransmit + 1).datagram)},
    };
    for (const Case& c : cases) {
        // Called directly, because check() would write the right echo into the reply. kTransmit +
        // 1 differs in the lowest byte only, so a comparison that skipped it would fail here.
        const ReplyCheck result = checkNtpReply(c.datagram, kTransmit, 0);
        EXPECT_FALSE(result.accepted) << c.what;
        EXPECT_TRUE(result.stray) << c.what;
    }
}

TEST(NtpPacketTest, ATimeBeforeTheBuildDayIsRefused) {
    const quint32 buildDay = buildDaySeconds();
    EXPECT_GE(buildDay, kUnix2024);
    struct Case {
        const char* what;
        qint64 unixSeconds;
        bool accepted;
    };
    // The floor is inclusive. 2104 wraps to 4233686400 + 2208988800 - 2^32 = 2147707904, whose top
    // bit is set: choosing the era by that bit alone would read it as 1968 and refuse it.
    const Case cases[] = {
        {"1970", 1, false},
        {"2024", kUnix2024, false},
        {"a second before the build day", qint64(buildDay) - 1, false},
        {"the build day", buildDay, true},
        {"2036 (after the era's roll-over)", 2085978501, true},
        {"2104", 4233686400, true},
    };
    for (const Case& c : cases) {
        const ReplyCheck result =
            check(UdpResponder::reply(UdpResponder::ntpSeconds(c.unixSeconds), 0), buildDay);
        EXPECT_EQ(result.accepted, c.accepted) << c.what;
        EXPECT_EQ(result.reason.isEmpty(), c.accepted) << c.what;
    }
    // Without a floor given, the build day is the floor.
    const QByteArray old =
        UdpResponder::answering(UdpResponder::reply(kNtp2024, 0), ntpRequest(kTransmit).datagram);
    EXPECT_FALSE(checkNtpReply(old, kTransmit).accepted);
}

}  // namespace
