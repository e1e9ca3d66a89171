#pragma once

#include <QString>
#include <chrono>

#include "alarmdesk/timesync/NtpPacket.h"

namespace velmora::timesync {

// Where the time comes from: a host name or IPv4 address and a UDP port.
struct TimeServer {
    QString host = QStringLiteral("pool.ntp.org");
    quint16 port = 123;
};

inline constexpr std::chrono::milliseconds kReplyTimeout{10000};

struct QueryResult {
    enum class Status {
        Replied,     // `time` holds the server's transmit time
        CannotSend,  // no address for the host, or the request was not sent
        TimedOut,    // no datagram within the time-out, or a receive error
        BadReply,    // a datagram came, but not an acceptable reply
    };
    Status status = Status::CannotSend;
    QString reason;  // for the user and the log; empty when Replied
    ServerTime time;
};

// Asks `server` once over UDP (IPv4) and waits up to `timeout` for its reply.
// Blocks: run it on a worker thread. Datagrams from any other address or port,
// and those that do not answer this request, are ignored; the first that
// answers it is the reply, refused when checkNtpReply refuses it.
QueryResult queryTime(const TimeServer& server, std::chrono::milliseconds timeout = kReplyTimeout);

}  // namespace velmora::timesync
