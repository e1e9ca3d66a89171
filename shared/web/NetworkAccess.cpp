#include "shared/web/NetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>

#include "shared/platform/Gb18030.h"

namespace velmora::web {

namespace {
// The system's proxy configuration (http_proxy, no_proxy...) for this manager
// only, without changing the process-wide default.
class SystemProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};
}  // namespace

void configureNetworkAccess(QNetworkAccessManager& manager) {
    manager.setProxyFactory(new SystemProxyFactory);  // the manager takes ownership
    manager.setCache(nullptr);
}

QNetworkRequest pageRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader, QCoreApplication::applicationName());
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

QNetworkReply* startFetch(QNetworkAccessManager& manager, const QUrl& url, qint64 maxBytes,
                          int deadlineMs) {
    QNetworkReply* reply = manager.get(pageRequest(url));
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes](qint64 received, qint64) {
                         if (received > maxBytes) {
                             reply->abort();
                         }
                     });
    // The transfer time-out only catches stalls; a server that sends a byte
    // now and then is cut off here.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(deadlineMs);
    return reply;
}

QString decodeServerText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar::ByteOrderMark)) {
            text.remove(0, 1);
        }
        return text;
    }
    return platform::fromGb18030(bytes);
}

}  // namespace velmora::web
