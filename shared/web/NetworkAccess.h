#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkProxy;

namespace velmora::web {

// Every request to the maker's server goes out the same way: never from or
// into a cache, with the program's name as the user agent, and through the
// proxy PageFetch chose for its server (see RouteLookup), so that Qt never
// looks up a name itself.
void configureNetworkAccess(QNetworkAccessManager& manager);
QNetworkRequest pageRequest(const QUrl& url);

// Makes `manager` send the requests for `url`'s server through `proxy`
// (QNetworkProxy::NoProxy: straight to the address in the URL).
void setServerProxy(QNetworkAccessManager& manager, const QUrl& url, const QNetworkProxy& proxy);

// The part of an address that picks a server and its route:
// "scheme://host:port", the port spelled out.
QString serverOf(const QUrl& url);

// Text from the maker's server: UTF-8 when the bytes are valid UTF-8,
// otherwise GB18030 (the code page the server has always used).
QString decodeServerText(const QByteArray& bytes);

// How long a request may stall before it counts as failed.
inline constexpr int kTransferTimeoutMs = 30000;
// How long a whole fetch may take, however steadily its bytes trickle in.
inline constexpr int kFetchDeadlineMs = 30000;

}  // namespace velmora::web
