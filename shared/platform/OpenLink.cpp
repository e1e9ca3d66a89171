/*
 * Accepts an address only if it passes isWebLink(), then hands it to the opener that was set or,
 * without one, to the desktop.
 */
#include "shared/platform/OpenLink.h"

#include <QDesktopServices>

namespace velmora::platform {

namespace {
LinkOpener& opener() {
    static LinkOpener o;
    return o;
}
}  // namespace

bool isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // The host is required too: "http:path" has a fitting scheme but is refused.
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

bool OpenLink(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!isWebLink(url)) {
        return false;
    }
    if (opener()) {
        return opener()(url);
    }
    return QDesktopServices::openUrl(url);
}

void setLinkOpener(LinkOpener o) {
    opener() = std::move(o);
}

}  // namespace velmora::platform
