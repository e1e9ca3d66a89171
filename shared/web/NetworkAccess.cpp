/*
 * Prepares managers and requests so that no cache is used and each server has its own proxy.
 * serverOf() gives the key that ties this together: setServerProxy() stores a proxy under it, and
 * the factory looks it up when the manager asks. A proxy must therefore be set before the request
 * that needs it is sent.
 */
#include "shared/web/NetworkAccess.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QStringDecoder>
#include <mutex>

#include "shared/platform/Gb18030.h"

namespace velmora::web {

namespace {
// The proxy of each server as PageFetch found it; a server it has not routed
// goes straight to the address in the URL. Qt asks this from the manager's
// threads.
class RoutedProxyFactory final : public QNetworkProxyFactory {
public:
    void set(const QString& server, const QNetworkProxy& proxy) {
        const std::lock_guard lock(m_mutex);
        m_proxies.insert(server, proxy);
    }
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const std::lock_guard lock(m_mutex);
        return {m_proxies.value(serverOf(query.url()), QNetworkProxy(QNetworkProxy::NoProxy))};
    }

private:
    std::mutex m_mutex;
    QHash<QString, QNetworkProxy> m_proxies;
};
}  // namespace

void configureNetworkAccess(QNetworkAccessManager& manager) {
    // A factory already in place is kept, so calling this again does not lose the proxies stored
    // in it.
    if (!dynamic_cast<RoutedProxyFactory*>(manager.proxyFactory())) {
        manager.setProxyFactory(new RoutedProxyFactory);  // the manager takes ownership
    }
    manager.setCache(nullptr);
}

void setServerProxy(QNetworkAccessManager& manager, const QUrl& url, const QNetworkProxy& proxy) {
    configureNetworkAccess(manager);
    // The cast holds because the call above made sure of the factory's type.
    static_cast<RoutedProxyFactory*>(manager.proxyFactory())->set(serverOf(url), proxy);
}

QString serverOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // An https URL without a port and one that spells out 443 give the same key; any other scheme
    // defaults to 80.
    const int port = url.port(scheme == u"https" ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() + u':' +
           QString::number(port);
}

QNetworkRequest pageRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The attributes above govern Qt's own cache; these headers speak to caches along the way.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader, QCoreApplication::applicationName());
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

QString decodeServerText(const QByteArray& bytes) {
    // Stateless, since the whole text comes in one call and no later one could complete a cut-off
    // sequence.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar::ByteOrderMark)) {
            text.remove(0, 1);
        }
        return text;
    }
    // The bytes C4 E3, for example, are not valid UTF-8, because E3 cannot follow C4, so they are
    // read as GB18030.
    return platform::fromGb18030(bytes);
}

}  // namespace velmora::web
