#pragma once

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>

// 2100-01-01 00:00:00 UTC in NTP seconds (mod 2^32): later than any build day.
inline constexpr quint32 kNtp2100 = 2016466304u;

// A stand-in time server on 127.0.0.1: answers every datagram with a fixed
// reply, from its own port or, to forge one, from another port. The reply
// echoes the request's transmit timestamp as its originate timestamp, as a
// server does, unless told not to.
class UdpResponder final {
public:
    enum class From {
        ServerPort,
        OtherPort,
        OtherPortThenServerPort,  // a stray first, then the reply
    };
    enum class Echo { Request, Nothing };

    explicit UdpResponder(QByteArray reply, From from = From::ServerPort,
                          Echo echo = Echo::Request);
    ~UdpResponder();
    UdpResponder(const UdpResponder&) = delete;
    UdpResponder& operator=(const UdpResponder&) = delete;

    quint16 port() const { return m_port; }
    int requestCount() const;
    QByteArray lastRequest() const;

    // A server reply: leap indicator 0, version 4, mode 4, the given stratum
    // and transmit time, cut to `size` bytes.
    static QByteArray reply(quint32 ntpSeconds, quint32 fraction, int stratum = 2, int size = 48,
                            quint8 first = 0x24);
    // `reply` answering `request`: its originate timestamp set to the
    // request's transmit timestamp.
    static QByteArray answering(QByteArray reply, const QByteArray& request);
    // The NTP seconds (mod 2^32) of a moment given in Unix seconds.
    static quint32 ntpSeconds(qint64 unixSeconds);

private:
    void serve();

    QByteArray m_reply;
    From m_from;
    Echo m_echo;
    int m_socket = -1;
    int m_otherSocket = -1;
    quint16 m_port = 0;
    std::atomic_bool m_stop{false};
    mutable std::mutex m_mutex;
    int m_requests = 0;
    QByteArray m_lastRequest;
    std::thread m_thread;
};
