/*
 * Listens on a free loopback port and answers HTTP requests from tables that a test fills in
 * beforehand. Bytes arriving on a connection lead to serve, which waits for a complete request
 * head, records the request, lets responseFor pick the answer and sends it from timers instead of
 * blocking. Everything runs on the event loop of the server's thread, so a test in that thread has
 * to keep the loop turning while it waits for a reply.
 */
#include "HttpTestServer.h"

#include <QTcpSocket>
#include <QTimer>

HttpTestServer::HttpTestServer() {
    // Port 0 makes the system choose a free port, which url() and port() then read back from
    // m_server.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString HttpTestServer::url(const QByteArray& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) +
           QString::fromUtf8(path);
}

int HttpTestServer::hits(const QByteArray& path) const {
    int count = 0;
    for (const Request& request : m_requests) {
        count += request.path == path ? 1 : 0;
    }
    return count;
}

QString HttpTestServer::refusedUrl(const QByteArray& path) {
    // Bind a port, then free it: nothing listens there any more.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port) + QString::fromLatin1(path);
}

HttpTestServer::Response HttpTestServer::responseFor(const QByteArray& path) {
    auto sequence = m_sequences.find(path);
    if (sequence != m_sequences.end() && !sequence->isEmpty()) {
        // A sequence goes before a fixed response. With answers A and B, the first request takes A
        // out of the list, and B stays in it for the requests after that.
        return sequence->size() > 1 ? sequence->takeFirst() : sequence->first();
    }
    auto it = m_responses.find(path);
    if (it != m_responses.end()) {
        return *it;
    }
    return {404, "<html><body>not found</body></html>"};
}

void HttpTestServer::serve(QTcpSocket* socket) {
    // Peeking leaves the bytes in the socket, so a head that arrives in pieces is seen from its
    // start again at the next readyRead.
    const QByteArray head = socket->peek(64 * 1024);
    if (!head.contains("\r\n\r\n")) {
        return;  // wait for the whole request head
    }
    socket->readAll();
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // "GET /page HTTP/1.1" gives "/page"; value() yields an empty path when the line has no second
    // word.
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
    }
    m_requests.append(request);
    const Response response = responseFor(request.path);
    const QByteArray location = m_locations.contains(request.path)
                                    ? "Location: " + m_locations.value(request.path) + "\r\n"
                                    : QByteArray();
    const QByteArray header = "HTTP/1.0 " + QByteArray::number(response.status) + " X\r\n" +
                              location + "Content-Type: " + response.contentType + "\r\n" +
                              "Content-Length: " + QByteArray::number(response.body.size()) +
                              "\r\n" + "Connection: close\r\n\r\n";
    if (response.dripMs <= 0) {
        // The socket is the timer's context, so the reply is dropped if the client has gone and
        // the socket is deleted first. A delay of 0 still passes through the event loop.
        QTimer::singleShot(response.delayMs, socket, [socket, reply = header + response.body] {
            socket->write(reply);
            socket->disconnectFromHost();
        });
        return;
    }
    auto* drip = new QTimer(socket);
    QObject::connect(drip, &QTimer::timeout, socket,
                     [socket, drip, body = response.body, sent = qsizetype(0)]() mutable {
                         // The closing takes a tick of its own: a 3-byte body at 10 ms goes out at
                         // about 10, 20 and 30 ms after the header, and the connection closes at
                         // about 40.
                         if (sent == body.size()) {
                             drip->stop();
                             socket->disconnectFromHost();
                             return;
                         }
                         socket->write(body.mid(sent++, 1));
                     });
    QTimer::singleShot(response.delayMs, socket, [socket, drip, header, ms = response.dripMs] {
        socket->write(header);
        drip->start(ms);
    });
}
