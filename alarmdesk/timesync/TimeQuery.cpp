/*
 * Sends one NTP request over UDP and waits for the matching answer, turning each way it can end
 * into a QueryResult. The host is resolved first, then a socket is opened for this one call, the
 * request is sent, and a loop polls and reads until a reply is judged or the deadline passes. The
 * request's transmit value is kept for the whole loop, because checkNtpReply uses it to tell an
 * answer from a stray.
 */
#include "alarmdesk/timesync/TimeQuery.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace velmora::timesync {

namespace {

using Status = QueryResult::Status;

QueryResult failure(Status status, const QString& reason) {
    QueryResult result;
    result.status = status;
    result.reason = reason;
    return result;
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The first IPv4 address of the server, or the reason there is none.
bool resolve(const TimeServer& server, sockaddr_in& address, QString& reason) {
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what lets the result be copied into a sockaddr_in below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const QByteArray port = QByteArray::number(server.port);
    const int error =
        getaddrinfo(server.host.toUtf8().constData(), port.constData(), &hints, &found);
    if (error != 0 || found == nullptr) {
        // getaddrinfo has its own error codes, so the text comes from gai_strerror and not from
        // systemError.
        reason = QStringLiteral("找不到服务器 %1（%2）")
                     .arg(server.host, QString::fromLocal8Bit(gai_strerror(error)));
        return false;
    }
    // The address is copied out before freeaddrinfo releases the list it lives in.
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    return true;
}

// Owns the descriptor, so that each return path of queryTime closes it. Copying is disabled
// because two owners would close the same descriptor twice.
class Socket final {
public:
    Socket() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)) {}
    ~Socket() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

QueryResult queryTime(const TimeServer& server, std::chrono::milliseconds timeout) {
    sockaddr_in target{};
    QString reason;
    if (!resolve(server, target, reason)) {
        return failure(Status::CannotSend, reason);
    }
    const Socket socket;
    if (socket.fd() < 0) {
        return failure(Status::CannotSend, systemError(errno));
    }
    const NtpRequest request = ntpRequest();
    if (sendto(socket.fd(), request.datagram.constData(), request.datagram.size(), 0,
               reinterpret_cast<const sockaddr*>(&target),
               sizeof target) != request.datagram.size()) {
        return failure(Status::CannotSend, systemError(errno));
    }

    // Datagrams from anywhere else, or that answer no request of ours, are
    // strays: anyone can send them, so they are passed over until the reply
    // comes or the time is up.
    using Clock = std::chrono::steady_clock;
    // A fixed deadline on the steady clock: strays cannot prolong the wait, and a change of the
    // system time does not affect it.
    const Clock::time_point deadline = Clock::now() + timeout;
    int strays = 0;
    // Room for more than a reply, so that a long datagram is seen as such.
    QByteArray datagram(512, '\0');
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            QString reason = QStringLiteral("%1毫秒内没有应答").arg(timeout.count());
            if (strays > 0) {
                reason += QStringLiteral("（忽略了%1个无关的数据报）").arg(strays);
            }
            return failure(Status::TimedOut, reason);
        }
        pollfd watched{socket.fd(), POLLIN, 0};
        // poll takes an int, so a longer remaining time is capped; the loop then simply polls
        // again.
        const int ready = poll(&watched, 1, int(std::min<qint64>(left.count(), INT_MAX)));
        if (ready < 0 && errno != EINTR) {
            return failure(Status::TimedOut, systemError(errno));
        }
        // Nothing to read yet, or a signal interrupted the wait; the top of the loop decides
        // whether time is left.
        if (ready <= 0) {
            continue;
        }
        sockaddr_in source{};
        socklen_t sourceLength = sizeof source;
        // poll can report a datagram that is then dropped, for example for a bad checksum.
        // MSG_DONTWAIT makes the read return EAGAIN in that case instead of blocking past the
        // deadline.
        const ssize_t received =
            recvfrom(socket.fd(), datagram.data(), datagram.size(), MSG_DONTWAIT,
                     reinterpret_cast<sockaddr*>(&source), &sourceLength);
        if (received < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return failure(Status::TimedOut, systemError(errno));
        }
        // Both sides are in network byte order, so they compare without conversion.
        if (source.sin_addr.s_addr != target.sin_addr.s_addr ||
            source.sin_port != target.sin_port) {
            ++strays;
            continue;
        }
        const ReplyCheck check = checkNtpReply(datagram.first(received), request.transmit);
        if (check.stray) {
            ++strays;
            continue;
        }
        // A datagram that answers this request but is refused ends the query at once; no further
        // reply is awaited.
        if (!check.accepted) {
            return failure(Status::BadReply, check.reason);
        }
        QueryResult result;
        result.status = Status::Replied;
        result.time = check.time;
        return result;
    }
}

}  // namespace velmora::timesync
