#include "alarmdesk/timesync/NtpPacket.h"

#include <QtEndian>

namespace velmora::timesync {

namespace {

// Seconds from 1900-01-01 to 1970-01-01 subtracted in 32-bit arithmetic.
constexpr quint32 kEraOffset = 2085978496u;
constexpr int kModeServer = 4;
constexpr int kLeapUnsynchronised = 3;
constexpr int kStratumFirst = 1;
constexpr int kStratumLast = 15;
constexpr int kTransmitSeconds = 40;
constexpr int kTransmitFraction = 44;

quint32 wordAt(const QByteArray& bytes, int offset) {
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

ReplyCheck refused(const QString& reason) {
    ReplyCheck check;
    check.reason = QStringLiteral("时间服务器的应答无效：") + reason;
    return check;
}

}  // namespace

QByteArray ntpRequest() {
    QByteArray request(kNtpPacketSize, '\0');
    request[0] = char(0x0B);
    return request;
}

qint64 ServerTime::microsecondsSinceEpoch() const {
    return qint64(unixSeconds) * 1000000 + qint64((quint64(fraction) * 1000000) >> 32);
}

int ServerTime::milliseconds() const {
    return int((quint64(fraction) * 1000) >> 32);
}

QDateTime ServerTime::toLocalTime() const {
    return QDateTime::fromMSecsSinceEpoch(qint64(unixSeconds) * 1000 + milliseconds());
}

ReplyCheck checkNtpReply(const QByteArray& datagram) {
    if (datagram.size() < kNtpPacketSize) {
        return refused(QStringLiteral("长度只有%1字节").arg(datagram.size()));
    }
    const auto first = quint8(datagram[0]);
    const int mode = first & 0x07;
    if (mode != kModeServer) {
        return refused(QStringLiteral("不是服务器应答（模式%1）").arg(mode));
    }
    if (first >> 6 == kLeapUnsynchronised) {
        return refused(QStringLiteral("服务器时钟未同步"));
    }
    const int stratum = quint8(datagram[1]);
    if (stratum < kStratumFirst || stratum > kStratumLast) {
        return refused(QStringLiteral("服务器层级为%1").arg(stratum));
    }
    const quint32 seconds = wordAt(datagram, kTransmitSeconds);
    const quint32 fraction = wordAt(datagram, kTransmitFraction);
    if (seconds == 0 && fraction == 0) {
        return refused(QStringLiteral("没有发送时间"));
    }
    ReplyCheck check;
    check.accepted = true;
    check.time = {seconds + kEraOffset, fraction};
    return check;
}

}  // namespace velmora::timesync
