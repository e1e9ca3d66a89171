// Time-server replies: only a datagram that echoes the request and names a
// sound time is accepted, and an accepted time is never before the build day.
#include <QtEndian>

#include "alarmdesk/timesync/NtpPacket.h"
#include "fuzz/support/FuzzApplication.h"

using namespace velmora::timesync;

namespace {
// The request's timestamp; fixed, so that the fuzzer can learn to echo it.
constexpr quint64 kTransmit = 0xE9F0A1B2C3D4E5F6ull;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    const ReplyCheck check = checkNtpReply(datagram, kTransmit);
    FUZZ_CHECK(check.accepted == check.reason.isEmpty());
    FUZZ_CHECK(!(check.accepted && check.stray));
    if (check.accepted) {
        FUZZ_CHECK(datagram.size() >= kNtpPacketSize);
        FUZZ_CHECK(qFromBigEndian<quint64>(datagram.constData() + 24) == kTransmit);
        FUZZ_CHECK((datagram[0] & 7) == 4);
        FUZZ_CHECK(check.time.unixSeconds >= buildDaySeconds());
        FUZZ_CHECK(check.time.milliseconds() >= 0 && check.time.milliseconds() < 1000);
        FUZZ_CHECK(check.time.toLocalTime().isValid());
    }
    return 0;
}
