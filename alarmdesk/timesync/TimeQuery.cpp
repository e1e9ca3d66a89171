#include "alarmdesk/timesync/TimeQuery.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

QString endpointText(const sockaddr_in& address) {
    std::array<char, INET_ADDRSTRLEN> text{};
    inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size());
    return QStringLiteral("%1:%2")
        .arg(QString::fromLatin1(text.data()))
        .arg(ntohs(address.sin_port));
}

// The first IPv4 address of the server, or the reason there is none.
bool resolve(const TimeServer& server, sockaddr_in& address, QString& reason) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const QByteArray port = QByteArray::number(server.port);
    const int error =
        getaddrinfo(server.host.toUtf8().constData(), port.constData(), &hints, &found);
    if (error != 0 || found == nullptr) {
        reason = QStringLiteral("找不到服务器 %1（%2）")
                     .arg(server.host, QString::fromLocal8Bit(gai_strerror(error)));
        return false;
    }
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    return true;
}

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
    timeval wait{};
    wait.tv_sec = timeout.count() / 1000;
    wait.tv_usec = (timeout.count() % 1000) * 1000;
    setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    const QByteArray request = ntpRequest();
    if (sendto(socket.fd(), request.constData(), request.size(), 0,
               reinterpret_cast<const sockaddr*>(&target), sizeof target) != request.size()) {
        return failure(Status::CannotSend, systemError(errno));
    }

    // Room for more than a reply, so that a long datagram is seen as such.
    QByteArray datagram(512, '\0');
    sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    ssize_t received = -1;
    do {
        received = recvfrom(socket.fd(), datagram.data(), datagram.size(), 0,
                            reinterpret_cast<sockaddr*>(&source), &sourceLength);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        const int error = errno;
        return failure(Status::TimedOut,
                       error == EAGAIN || error == EWOULDBLOCK
                           ? QStringLiteral("%1毫秒内没有应答").arg(timeout.count())
                           : systemError(error));
    }
    datagram.truncate(int(received));

    if (source.sin_addr.s_addr != target.sin_addr.s_addr || source.sin_port != target.sin_port) {
        return failure(Status::BadReply, QStringLiteral("时间服务器的应答无效：来自%1，而不是%2")
                                             .arg(endpointText(source), endpointText(target)));
    }
    const ReplyCheck check = checkNtpReply(datagram);
    if (!check.accepted) {
        return failure(Status::BadReply, check.reason);
    }
    QueryResult result;
    result.status = Status::Replied;
    result.time = check.time;
    return result;
}

}  // namespace velmora::timesync
