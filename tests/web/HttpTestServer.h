#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

// A tiny HTTP/1.0 server on 127.0.0.1 for tests: each path answers with a
// fixed status and body; every request is recorded.
class HttpTestServer final : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html";
        int delayMs = 0;  // answer this much later
        int dripMs = 0;   // then send the body one byte at a time, this far apart
    };
    struct Request {
        QByteArray path;                        // as sent, percent-encoded
        QHash<QByteArray, QByteArray> headers;  // names in lower case
    };

    HttpTestServer();

    void setResponse(const QByteArray& path, Response response) {
        m_responses[path] = std::move(response);
    }
    // Answers `path` with a redirect to `location`.
    void setRedirect(const QByteArray& path, int status, const QByteArray& location) {
        m_responses[path] = {status, {}};
        m_locations[path] = location;
    }
    // Answers for a path in turn; the last one repeats.
    void setResponses(const QByteArray& path, QList<Response> responses) {
        m_sequences[path] = std::move(responses);
    }
    QString url(const QByteArray& path) const;
    quint16 port() const { return m_server.serverPort(); }
    int hits(const QByteArray& path) const;
    const QList<Request>& requests() const { return m_requests; }

    // An address on which nothing listens (connections are refused).
    static QString refusedUrl(const QByteArray& path);

private:
    void serve(QTcpSocket* socket);
    Response responseFor(const QByteArray& path);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_responses;
    QHash<QByteArray, QList<Response>> m_sequences;
    QHash<QByteArray, QByteArray> m_locations;
    QList<Request> m_requests;
};
