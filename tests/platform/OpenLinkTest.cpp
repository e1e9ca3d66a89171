/*
 * Checks which addresses OpenLink passes on, using an opener that records them and reports success
 * instead of starting a browser.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "shared/platform/OpenLink.h"

namespace {

using velmora::platform::OpenLink;

TEST(OpenLink, OnlyWebAddressesReachTheBrowser) {
    QStringList opened;
    velmora::platform::setLinkOpener([&opened](const QUrl& url) {
        opened.append(url.toString());
        return true;
    });
    EXPECT_TRUE(OpenLink(QStringLiteral("http://www.velmora.example")));
    // The outer blanks go and the scheme is lowercased, while the blank inside the path survives.
    EXPECT_TRUE(OpenLink(QStringLiteral(" HTTPS://www.velmora.example/a b ")));
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "/usr/bin/xterm",
                                "www.velmora.example", "http://", "mailto:a@b.example", ""}) {
        EXPECT_FALSE(OpenLink(QString::fromLatin1(refused))) << refused;
    }
    // The opener refers to the local list, so it has to be removed before the test returns.
    velmora::platform::setLinkOpener({});
    EXPECT_EQ(opened, QStringList({QStringLiteral("http://www.velmora.example"),
                                   QStringLiteral("https://www.velmora.example/a b")}));
}

}  // namespace
