#include "shared/web/RouteLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <QHash>
#include <QNetworkProxyFactory>
#include <QPromise>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "shared/web/NetworkAccess.h"

namespace velmora::web {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kReuseFor = std::chrono::minutes(1);

struct Lookup {
    QFuture<ServerRoute> route;
    Clock::time_point started;

    bool usable(Clock::time_point now) const {
        // A lookup still under way is joined, however long it has taken: a
        // resolver that hangs costs one thread per server, not one per fetch.
        if (!route.isFinished()) {
            return true;
        }
        return route.resultCount() > 0 && route.result().found() && now - started < kReuseFor;
    }
};

// Never destroyed: a fetch may still ask for a route while the program ends,
// and the lookup threads never touch it.
struct Lookups {
    std::mutex mutex;
    QHash<QString, Lookup> byServer;
};

Lookups& lookups() {
    static auto* all = new Lookups;
    return *all;
}

ServerRoute routeTo(const QUrl& url) {
    ServerRoute route;
    // The system's choice (environment, desktop settings, a PAC file) may
    // itself take a while; it is made here, off the caller's thread too.
    for (QNetworkProxy proxy : QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url))) {
        const QNetworkProxy::ProxyType type = proxy.type();
        if (type == QNetworkProxy::NoProxy || type == QNetworkProxy::DefaultProxy) {
            break;
        }
        if (type != QNetworkProxy::HttpProxy && type != QNetworkProxy::Socks5Proxy) {
            continue;  // caching proxies do not carry these pages
        }
        // A proxy without an address is no route: the page is not fetched
        // around the proxy the user chose.
        const QList<QHostAddress> proxyAddresses = RouteLookup::addressesOf(proxy.hostName());
        if (!proxyAddresses.isEmpty()) {
            proxy.setHostName(proxyAddresses.first().toString());
            route.proxy = proxy;
        }
        return route;
    }
    route.addresses = RouteLookup::addressesOf(url.host());
    return route;
}

QFuture<ServerRoute> startLookup(const QUrl& url) {
    QPromise<ServerRoute> promise;
    QFuture<ServerRoute> route = promise.future();
    promise.start();
    try {
        std::thread([url, promise = std::move(promise)]() mutable {
            promise.addResult(routeTo(url));
            promise.finish();
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the promise, dropped unfinished, cancels the future.
    }
    return route;
}
}  // namespace

QFuture<ServerRoute> RouteLookup::find(const QUrl& url) {
    const QString server = serverOf(url);
    const Clock::time_point now = Clock::now();
    Lookups& all = lookups();
    const std::lock_guard lock(all.mutex);
    const auto known = all.byServer.constFind(server);
    if (known != all.byServer.constEnd() && known->usable(now)) {
        return known->route;
    }
    for (auto entry = all.byServer.begin(); entry != all.byServer.end();) {
        entry = entry->usable(now) ? std::next(entry) : all.byServer.erase(entry);
    }
    const QFuture<ServerRoute> route = startLookup(url);
    all.byServer.insert(server, Lookup{route, now});
    return route;
}

QList<QHostAddress> RouteLookup::addressesOf(const QString& host) {
    QHostAddress literal;
    if (literal.setAddress(host)) {
        return {literal};
    }
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty()) {
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    QList<QHostAddress> addresses;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) == 0) {
        for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
            const QHostAddress address(entry->ai_addr);
            if (!address.isNull() && !addresses.contains(address)) {
                addresses.append(address);
            }
        }
        freeaddrinfo(found);
    }
    return addresses;
}

}  // namespace velmora::web
