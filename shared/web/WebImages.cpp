#include "shared/web/WebImages.h"

#include <QBuffer>
#include <QImageReader>

#include "shared/platform/OpenLink.h"
#include "shared/web/PageFetch.h"

namespace velmora::web {

namespace {
// Decoding buffers of a picture within kMaxImageSide, in megabytes.
constexpr int kDecodeLimitMb = 32;
}  // namespace

WebImages::WebImages(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {}

WebImages::~WebImages() {
    reset();
}

QImage WebImages::image(const QUrl& url) {
    const auto arrived = m_arrived.constFind(url);
    if (arrived != m_arrived.constEnd()) {
        return *arrived;
    }
    if (platform::isWebLink(url) && !m_requested.contains(url) &&
        m_requested.size() < kMaxImagesPerPage) {
        m_requested.insert(url);
        auto* fetch = new PageFetch(*m_network, url, kMaxImageBytes, m_deadlineMs, this);
        m_fetches.append(fetch);
        connect(fetch, &PageFetch::finished, this, [this, fetch, url] { fetched(fetch, url); });
    }
    return placeholder();
}

void WebImages::reset() {
    // Deleting a fetch stops it without a word.
    qDeleteAll(std::exchange(m_fetches, {}));
    m_arrived.clear();
    m_requested.clear();
}

void WebImages::fetched(PageFetch* fetch, const QUrl& url) {
    fetch->deleteLater();
    m_fetches.removeAll(fetch);
    if (!fetch->succeeded()) {
        return;
    }
    const QImage picture = decode(fetch->body());
    if (picture.isNull()) {
        return;
    }
    m_arrived.insert(url, picture);
    emit imageArrived(url, picture);
}

QImage WebImages::placeholder() {
    QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
}

QImage WebImages::decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kDecodeLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide) {
        return {};
    }
    // The announced size is not always what decodes (a GIF announces its first
    // frame, and decodes to its whole screen): the picture is checked too.
    QImage picture = reader.read();
    if (picture.width() > kMaxImageSide || picture.height() > kMaxImageSide) {
        return {};
    }
    return picture;
}

}  // namespace velmora::web
