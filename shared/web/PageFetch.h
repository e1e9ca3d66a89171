#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "shared/web/RouteLookup.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora::web {

// One GET of a web page or picture, as pageRequest() describes it, that never
// leaves Qt a name to look up (which the program would wait for when it ends):
// RouteLookup finds the server's addresses, the request goes to an address
// with the name in its Host header and certificate check, and redirects are
// followed here the same way. The fetch fails once more than `maxBytes` have
// arrived or `deadlineMs` have passed in all, lookups included; finished()
// always follows, never from inside the constructor.
class PageFetch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageFetch)

public:
    static constexpr int kMaxRedirects = 5;

    // `manager`: set up by configureNetworkAccess(); it must outlive the fetch.
    PageFetch(QNetworkAccessManager& manager, const QUrl& url, qint64 maxBytes, int deadlineMs,
              QObject* parent = nullptr);
    ~PageFetch() override;

    const QUrl& requestedUrl() const { return m_requested; }
    // Where the page came from after redirects, by name as the page links.
    const QUrl& url() const { return m_url; }
    bool isFinished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }
    const QByteArray& body() const { return m_body; }

    // Ends the fetch as a failure; finished() is emitted at once.
    void abort();

signals:
    void finished();

private:
    void lookUp();
    void routeFound();
    void send();
    void replyFinished();
    void redirect(const QByteArray& location);
    void finish(bool succeeded);
    void dropReply();

    QNetworkAccessManager& m_manager;
    const QUrl m_requested;
    QUrl m_url;
    const qint64 m_maxBytes;
    QTimer m_deadline;
    QFutureWatcher<ServerRoute> m_lookup;
    bool m_routing = false;  // a lookup is under way
    ServerRoute m_route;
    qsizetype m_address = 0;  // the one of m_route.addresses being tried
    int m_redirects = 0;
    QPointer<QNetworkReply> m_reply;  // a child of the manager
    QByteArray m_body;
    bool m_finished = false;
    bool m_succeeded = false;
};

}  // namespace velmora::web
