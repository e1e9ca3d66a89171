/*
 * Answers UDP datagrams on the loopback address from a thread of its own. The constructor binds
 * two sockets and starts serve(), which records each request, prepares the reply and sends it from
 * one or both sockets. The request count and the last request are shared with the test's thread
 * under m_mutex, and the destructor ends the loop through m_stop.
 */
#include "UdpResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QtEndian>

#include <cstring>

namespace {

// The port is left at 0, so the kernel picks a free one, and getsockname then tells which.
int boundSocket(quint16& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

UdpResponder::UdpResponder(QByteArray reply, From from, Echo echo)
    : m_reply(std::move(reply)), m_from(from), m_echo(echo) {
    m_socket = boundSocket(m_port);
    quint16 otherPort = 0;
    m_otherSocket = boundSocket(otherPort);
    // Started last, because serve() uses both sockets.
    m_thread = std::thread([this] { serve(); });
}

UdpResponder::~UdpResponder() {
    m_stop = true;
    // Joined before the sockets are closed, as serve() may still be using them.
    m_thread.join();
    close(m_socket);
    close(m_otherSocket);
}

int UdpResponder::requestCount() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

QByteArray UdpResponder::lastRequest() const {
    const std::lock_guard lock(m_mutex);
    return m_lastRequest;
}

QByteArray UdpResponder::reply(quint32 ntpSeconds, quint32 fraction, int stratum, int size,
                               quint8 first) {
    QByteArray bytes(48, '\0');
    bytes[0] = char(first);
    bytes[1] = char(stratum);
    qToBigEndian(ntpSeconds, bytes.data() + 40);
    qToBigEndian(fraction, bytes.data() + 44);
    // Cut only after the fields are written, so a small size cannot put them out of range. Bytes
    // added beyond 48 have no defined value.
    bytes.resize(size);
    return bytes;
}

QByteArray UdpResponder::answering(QByteArray reply, const QByteArray& request) {
    // Bytes 40 to 47 go to 24 to 31; anything too short for that is left alone.
    if (reply.size() >= 32 && request.size() >= 48) {
        std::memcpy(reply.data() + 24, request.constData() + 40, 8);
    }
    return reply;
}

quint32 UdpResponder::ntpSeconds(qint64 unixSeconds) {
    // The cast wraps modulo 2^32: 4102444800 + 2208988800 = 6311433600 becomes 2016466304.
    return quint32(quint64(unixSeconds + 2208988800LL));
}

void UdpResponder::serve() {
    pollfd watched{m_socket, POLLIN, 0};
    while (!m_stop) {
        // Wakes every 20 ms without traffic, so that m_stop is noticed soon.
        if (poll(&watched, 1, 20) <= 0) {
            continue;
        }
        QByteArray request(512, '\0');
        sockaddr_in client{};
        socklen_t length = sizeof client;
        const ssize_t received = recvfrom(m_socket, request.data(), request.size(), 0,
                                          reinterpret_cast<sockaddr*>(&client), &length);
        if (received < 0) {
            continue;
        }
        request.truncate(int(received));
        {
            // Recorded before the reply goes out, so a client that has its reply finds its request
            // counted.
            const std::lock_guard lock(m_mutex);
            ++m_requests;
            m_lastRequest = request;
        }
        const QByteArray reply = m_echo == Echo::Request ? answering(m_reply, request) : m_reply;
        const auto send = [&](int fd) {
            sendto(fd, reply.constData(), reply.size(), 0,
                   reinterpret_cast<const sockaddr*>(&client), length);
        };
        // The other port goes first, so that with OtherPortThenServerPort the stray is sent ahead
        // of the reply.
        if (m_from != From::ServerPort) {
            send(m_otherSocket);
        }
        if (m_from != From::OtherPort) {
            send(m_socket);
        }
    }
}
