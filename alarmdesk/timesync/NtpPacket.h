#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace velmora::timesync {

// Size of the request and of the shortest acceptable reply.
inline constexpr int kNtpPacketSize = 48;

// The client request: leap indicator 0, version 1, mode 3 (client), the rest
// zero; a server answers it with its transmit time.
QByteArray ntpRequest();

// A server's transmit time. Seconds are taken modulo 2^32 from 1970, so the
// NTP era that ends in 2036 rolls over into the right Unix time.
struct ServerTime {
    quint32 unixSeconds = 0;
    quint32 fraction = 0;  // units of 2^-32 s

    qint64 microsecondsSinceEpoch() const;
    // Whole milliseconds of the fraction, truncated.
    int milliseconds() const;
    // Local time, milliseconds included.
    QDateTime toLocalTime() const;
};

// What a datagram says as a reply: the server's time when accepted, otherwise
// why it was refused (a text for the user).
struct ReplyCheck {
    bool accepted = false;
    QString reason;
    ServerTime time;
};

// Accepts a reply only when it is at least 48 bytes long, is a server reply
// (mode 4), comes from a synchronised server (stratum 1-15, leap indicator not
// 3) and carries a transmit time. Where it came from is the caller's check.
ReplyCheck checkNtpReply(const QByteArray& datagram);

}  // namespace velmora::timesync
