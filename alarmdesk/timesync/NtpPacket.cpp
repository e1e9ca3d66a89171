/*
 * Builds the NTP client request, checks the datagram that comes back and converts the server's
 * time. The caller keeps the request's transmit value and passes it to checkNtpReply, which
 * compares it with the echo before looking at the other header fields. An accepted reply yields a
 * ServerTime, whose methods give microseconds, milliseconds or local time.
 */
#include "alarmdesk/timesync/NtpPacket.h"

#include <QRandomGenerator>
#include <QtEndian>

namespace velmora::timesync {

namespace {

// Seconds from 1900-01-01 to 1970-01-01 subtracted in 32-bit arithmetic.
constexpr quint32 kEraOffset = 2085978496u;
constexpr int kModeServer = 4;
constexpr int kLeapUnsynchronised = 3;
constexpr int kStratumFirst = 1;
constexpr int kStratumLast = 15;
constexpr int kOriginate = 24;
constexpr int kTransmitSeconds = 40;
constexpr int kTransmitFraction = 44;

// Does no bounds check: the caller must have made sure that four bytes exist at `offset`.
quint32 wordAt(const QByteArray& bytes, int offset) {
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

ReplyCheck refused(const QString& reason) {
    ReplyCheck check;
    check.reason = QStringLiteral("时间服务器的应答无效：") + reason;
    return check;
}

}  // namespace

NtpRequest ntpRequest() {
    // Unpredictable, so that a forged datagram cannot echo it; never zero,
    // which servers read as "no timestamp".
    quint64 transmit = 0;
    while (transmit == 0) {
        transmit = QRandomGenerator::system()->generate64();
    }
    return ntpRequest(transmit);
}

NtpRequest ntpRequest(quint64 transmit) {
    NtpRequest request{QByteArray(kNtpPacketSize, '\0'), transmit};
    // 0x0B is 00 001 011 in bits: leap indicator, version, mode.
    request.datagram[0] = char(0x0B);
    qToBigEndian(transmit, request.datagram.data() + kTransmitSeconds);
    return request;
}

quint32 buildDaySeconds() {
    return VELMORA_BUILD_DAY_SECONDS;
}

qint64 ServerTime::microsecondsSinceEpoch() const {
    // The fraction is widened to 64 bits before multiplying, as the product needs up to 52. A
    // fraction of 0x80000000 gives 500000.
    return qint64(unixSeconds) * 1000000 + qint64((quint64(fraction) * 1000000) >> 32);
}

int ServerTime::milliseconds() const {
    return int((quint64(fraction) * 1000) >> 32);
}

QDateTime ServerTime::toLocalTime() const {
    return QDateTime::fromMSecsSinceEpoch(qint64(unixSeconds) * 1000 + milliseconds());
}

ReplyCheck checkNtpReply(const QByteArray& datagram, quint64 requestTransmit, quint32 notBefore) {
    // Must come first, since every later check reads at a fixed offset within the 48 bytes.
    if (datagram.size() < kNtpPacketSize) {
        return refused(QStringLiteral("长度只有%1字节").arg(datagram.size()));
    }
    if (qFromBigEndian<quint64>(datagram.constData() + kOriginate) != requestTransmit) {
        ReplyCheck check = refused(QStringLiteral("不是对本次请求的应答"));
        check.stray = true;
        return check;
    }
    const auto first = quint8(datagram[0]);
    const int mode = first & 0x07;
    if (mode != kModeServer) {
        return refused(QStringLiteral("不是服务器应答（模式%1）").arg(mode));
    }
    // The leap indicator is the top two bits; `first` is unsigned, so the shift gives 0 to 3.
    if (first >> 6 == kLeapUnsynchronised) {
        return refused(QStringLiteral("服务器时钟未同步"));
    }
    const int stratum = quint8(datagram[1]);
    if (stratum < kStratumFirst || stratum > kStratumLast) {
        return refused(QStringLiteral("服务器层级为%1").arg(stratum));
    }
    const quint32 seconds = wordAt(datagram, kTransmitSeconds);
    const quint32 fraction = wordAt(datagram, kTransmitFraction);
    // Tested before the offset is added: zero seconds would otherwise turn into 2085978496, a
    // believable time in 2036.
    if (seconds == 0 && fraction == 0) {
        return refused(QStringLiteral("没有发送时间"));
    }
    // Wraps modulo 2^32 by design: 2208988800, the NTP seconds at 1970-01-01, plus the offset is
    // exactly 2^32 and gives 0.
    const quint32 unixSeconds = seconds + kEraOffset;
    if (unixSeconds < notBefore) {
        return refused(QStringLiteral("服务器时间%1早于本程序的构建日期")
                           .arg(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC)
                                    .toString(QStringLiteral("yyyy-MM-dd"))));
    }
    ReplyCheck check;
    check.accepted = true;
    check.time = {unixSeconds, fraction};
    return check;
}

}  // namespace velmora::timesync
