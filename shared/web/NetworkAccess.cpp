#include "shared/web/NetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QStringDecoder>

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
