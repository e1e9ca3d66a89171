#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include "shared/web/NetworkAccess.h"

class QNetworkAccessManager;

namespace velmora::web {

class PageFetch;

// The pictures of the page a panel shows. Only http/https pictures are
// fetched, through the same capped, time-limited path as the pages, and
// decoded within fixed size limits. Everything else (local files, other
// schemes, failures, pictures still on their way) is a blank placeholder, so
// the text document never falls back to reading a file of its own.
class WebImages final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebImages)

public:
    static constexpr int kMaxImagesPerPage = 32;
    static constexpr qint64 kMaxImageBytes = 2 * 1024 * 1024;
    static constexpr int kMaxImageSide = 2048;

    WebImages(QNetworkAccessManager* network, QObject* parent);
    ~WebImages() override;

    // The picture at `url` when it has arrived, otherwise the placeholder;
    // a web address is fetched once per page.
    QImage image(const QUrl& url);
    // A new page: forgets the pictures of the last one and stops their fetches.
    void reset();
    void setFetchDeadline(int ms) { m_deadlineMs = ms; }

    // A 1x1 transparent picture.
    static QImage placeholder();
    // Picture bytes decoded within the size limits; null when they are no
    // picture or too large.
    static QImage decode(const QByteArray& bytes);

signals:
    void imageArrived(const QUrl& url, const QImage& image);

private:
    void fetched(PageFetch* fetch, const QUrl& url);

    QNetworkAccessManager* m_network;
    QHash<QUrl, QImage> m_arrived;
    QSet<QUrl> m_requested;
    QList<PageFetch*> m_fetches;  // children, still under way
    int m_deadlineMs = kFetchDeadlineMs;
};

}  // namespace velmora::web
