#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace velmora::timesync {

// Size of the request and of the shortest acceptable reply.
inline constexpr int kNtpPacketSize = 48;

// The client request: leap indicator 0, version 1, mode 3 (client), a random
// transmit timestamp and the rest zero. A server answers with its own transmit
// time and echoes the request's transmit timestamp as the reply's originate
// timestamp, which ties the reply to this request: a datagram that does not
// echo it was not sent in answer to it.
struct NtpRequest {
    QByteArray datagram;
    quint64 transmit = 0;  // the 64-bit timestamp field as sent
};
NtpRequest ntpRequest();
NtpRequest ntpRequest(quint64 transmit);

// The earliest server time taken: the day this program was built (Unix
// seconds, UTC). A reply naming an earlier time is wrong, whatever else it says.
quint32 buildDaySeconds();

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
// why it was refused (a text for the user). `stray`: it does not echo the
// request's timestamp, so it answers no request of ours and is best ignored.
struct ReplyCheck {
    bool accepted = false;
    bool stray = false;
    QString reason;
    ServerTime time;
};

// Accepts a reply only when it is at least 48 bytes long, echoes the
// request's transmit timestamp, is a server reply (mode 4), comes from a
// synchronised server (stratum 1-15, leap indicator not 3) and carries a
// transmit time no earlier than `notBefore` (Unix seconds). Where it came
// from is the caller's check.
ReplyCheck checkNtpReply(const QByteArray& datagram, quint64 requestTransmit,
                         quint32 notBefore = buildDaySeconds());

}  // namespace velmora::timesync
