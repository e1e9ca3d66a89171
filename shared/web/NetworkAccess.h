#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora::web {

// Every request to the maker's server goes out the same way: through the
// system's proxy settings, never from or into a cache, with the program's name
// as the user agent.
void configureNetworkAccess(QNetworkAccessManager& manager);
QNetworkRequest pageRequest(const QUrl& url);

// Text from the maker's server: UTF-8 when the bytes are valid UTF-8,
// otherwise GB18030 (the code page the server has always used).
QString decodeServerText(const QByteArray& bytes);

// How long a request may stall before it counts as failed.
inline constexpr int kTransferTimeoutMs = 30000;
// How long a whole fetch may take, however steadily its bytes trickle in.
inline constexpr int kFetchDeadlineMs = 30000;

// Starts a GET of `url` as pageRequest() describes it. The reply is aborted
// (and so ends as a failure) once more than `maxBytes` have arrived or
// `deadlineMs` have passed; it lives in the calling thread.
QNetworkReply* startFetch(QNetworkAccessManager& manager, const QUrl& url, qint64 maxBytes,
                          int deadlineMs = kFetchDeadlineMs);

}  // namespace velmora::web
