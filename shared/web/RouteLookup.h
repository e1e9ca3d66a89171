#pragma once

#include <QFuture>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QUrl>

namespace velmora::web {

// How to reach a web server by address only: through a proxy named by its
// address, or straight to one of the server's own addresses.
struct ServerRoute {
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    QList<QHostAddress> addresses;  // the server's, when there is no proxy

    bool proxied() const { return proxy.type() != QNetworkProxy::NoProxy; }
    bool found() const { return proxied() || !addresses.isEmpty(); }
};

// Finds the route to a web address: the system's proxy for it, then the
// addresses of the proxy's or the server's name. Qt would look names up in a
// thread pool that the application waits for when it ends, so a resolver
// that never answers would keep a program from ending; these lookups run on
// detached threads of their own that nothing ever waits for. A caller that
// stops waiting simply drops the future. One lookup per scheme, host and port
// is under way at a time; a route found is reused for a minute.
class RouteLookup final {
public:
    // The route to `url`'s server. Callable from any thread.
    static QFuture<ServerRoute> find(const QUrl& url);

    // The addresses of `host` (a name or an address literal), looked up on the
    // calling thread; empty when it has none.
    static QList<QHostAddress> addressesOf(const QString& host);
};

}  // namespace velmora::web
