#include "shared/web/PageFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "shared/platform/OpenLink.h"
#include "shared/web/NetworkAccess.h"

namespace velmora::web {

namespace {
// Errors that mean this address could not be reached; the server's next
// address may be (an IPv6 address on a network with IPv4 only, say).
bool isUnreachable(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            return true;
        default:
            return false;
    }
}

// "host:port" of an address, as the Host header names a server.
QByteArray hostHeader(QUrl url) {
    url.setUserInfo({});
    return url.authority(QUrl::FullyEncoded).toLatin1();
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
}  // namespace

PageFetch::PageFetch(QNetworkAccessManager& manager, const QUrl& url, qint64 maxBytes,
                     int deadlineMs, QObject* parent)
    : QObject(parent), m_manager(manager), m_requested(url), m_url(url), m_maxBytes(maxBytes) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &PageFetch::abort);
    connect(&m_lookup, &QFutureWatcher<ServerRoute>::finished, this, &PageFetch::routeFound);
    m_deadline.start(deadlineMs);
    if (platform::isWebLink(url)) {
        lookUp();
    } else {
        QMetaObject::invokeMethod(
            this, [this] { finish(false); }, Qt::QueuedConnection);
    }
}

PageFetch::~PageFetch() {
    dropReply();
}

void PageFetch::abort() {
    finish(false);
}

void PageFetch::lookUp() {
    // The watcher reports even a future that is already done from the event
    // loop, never from here; but a watcher given the future it watches (a
    // redirect on the same server) stays silent, so it lets go first.
    m_routing = true;
    m_lookup.setFuture({});
    m_lookup.setFuture(RouteLookup::find(m_url));
}

void PageFetch::routeFound() {
    const QFuture<ServerRoute> found = m_lookup.future();
    // Only once per lookup, and not for the empty future let go above.
    if (m_finished || !m_routing || !found.isFinished()) {
        return;
    }
    m_routing = false;
    m_route = found.resultCount() > 0 ? found.result() : ServerRoute{};
    m_address = 0;
    if (!m_route.found()) {
        finish(false);
        return;
    }
    send();
}

void PageFetch::send() {
    QUrl target = m_url;
    if (!m_route.proxied()) {
        target.setHost(m_route.addresses.at(m_address).toString());
    }
    QNetworkRequest request = pageRequest(target);
    if (!m_route.proxied()) {
        request.setRawHeader("Host", hostHeader(m_url));
        request.setPeerVerifyName(m_url.host());
        // HTTP/2 names the server by the request's address, not the Host header.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    setServerProxy(m_manager, target, m_route.proxy);
    QNetworkReply* reply = m_manager.get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > m_maxBytes) {
            abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &PageFetch::replyFinished);
}

void PageFetch::replyFinished() {
    QNetworkReply* reply = m_reply;
    m_reply.clear();
    if (!reply || m_finished) {
        return;  // gone with the manager, or dropped
    }
    reply->deleteLater();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        if (!m_route.proxied() && isUnreachable(error) &&
            m_address + 1 < m_route.addresses.size()) {
            ++m_address;
            send();
            return;
        }
        finish(false);
        return;
    }
    if (isRedirect(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        redirect(reply->rawHeader("Location"));
        return;
    }
    m_body = reply->readAll();
    finish(m_body.size() <= m_maxBytes);
}

void PageFetch::redirect(const QByteArray& location) {
    // Relative to the address by name: the request went to a bare address.
    const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
    const bool downgrade = m_url.scheme() == u"https" && next.scheme() != u"https";
    if (location.isEmpty() || ++m_redirects > kMaxRedirects || downgrade ||
        !platform::isWebLink(next)) {
        finish(false);
        return;
    }
    m_url = next;
    lookUp();
}

void PageFetch::finish(bool succeeded) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_succeeded = succeeded;
    m_deadline.stop();
    m_lookup.disconnect(this);
    dropReply();
    emit finished();
}

void PageFetch::dropReply() {
    if (QNetworkReply* reply = m_reply) {
        m_reply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

}  // namespace velmora::web
