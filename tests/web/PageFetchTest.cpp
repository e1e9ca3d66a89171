// Fetches from the local test server, by address and by the name "localhost"
// (found in the hosts file, never asked of a name server).
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <cstdlib>
#include <memory>

#include "HttpTestServer.h"
#include "shared/web/NetworkAccess.h"
#include "shared/web/PageFetch.h"

using namespace velmora::web;

namespace {

// Gives each test a server and a manager of its own, so recorded requests and hit counts start at
// zero. The manager is declared after the server and is therefore destroyed before it.
class PageFetchTest : public ::testing::Test {
protected:
    PageFetchTest() { configureNetworkAccess(manager); }

    // One fetch of `url`, run to its end.
    std::unique_ptr<PageFetch> fetch(const QString& url, qint64 maxBytes = 1024 * 1024) {
        auto started = std::make_unique<PageFetch>(manager, QUrl(url), maxBytes, 10000);
        // The spy is attached once the fetch has already started, so this relies on finished being
        // emitted later, from the event loop. An end reported inside the constructor would be
        // missed and the wait would fail.
        QSignalSpy finished(started.get(), &PageFetch::finished);
        EXPECT_TRUE(finished.wait(15000)) << url.toStdString();
        EXPECT_EQ(finished.count(), 1);
        return started;
    }
    QString byName(const char* path) const {
        return QStringLiteral("http://localhost:%1").arg(server.port()) + QLatin1String(path);
    }
    QByteArray hostHeader() const { return "localhost:" + QByteArray::number(server.port()); }

    HttpTestServer server;
    QNetworkAccessManager manager;
};

TEST_F(PageFetchTest, ANamedServerIsAskedAtItsAddressUnderItsName) {
    server.setResponse("/page", {200, "正文"});
    const auto page = fetch(byName("/page"));
    EXPECT_TRUE(page->succeeded());
    EXPECT_EQ(page->body(), QByteArray("正文"));
    EXPECT_EQ(page->url(), QUrl(byName("/page")));
    ASSERT_EQ(server.requests().size(), 1);
    // The header must carry the name and the port, as in "localhost:40000", and not the numeric
    // address.
    EXPECT_EQ(server.requests().first().headers.value("host"), hostHeader());
}

TEST_F(PageFetchTest, RedirectsAreFollowedUnderTheServersName) {
    server.setRedirect("/old", 302, "/moved");
    // The first redirect is a bare path, resolved against the current address; this one is a
    // complete address. Together they make three requests: /old, /moved and /new.
    server.setRedirect("/moved", 301, byName("/new").toUtf8());
    server.setResponse("/new", {200, "here"});
    const auto page = fetch(byName("/old"));
    EXPECT_TRUE(page->succeeded());
    EXPECT_EQ(page->body(), QByteArray("here"));
    EXPECT_EQ(page->url(), QUrl(byName("/new")));
    EXPECT_EQ(page->requestedUrl(), QUrl(byName("/old")));
    ASSERT_EQ(server.requests().size(), 3);
    for (const HttpTestServer::Request& request : server.requests()) {
        EXPECT_EQ(request.headers.value("host"), hostHeader()) << request.path.toStdString();
    }
}

TEST_F(PageFetchTest, WhatCannotBeFetchedEndsAsAFailure) {
    server.setRedirect("/loop", 302, "/loop");
    server.setRedirect("/elsewhere", 302, "file:///etc/passwd");
    // The server still sends a Location line here, with nothing after the colon, because the path
    // has an entry in its redirect table.
    server.setRedirect("/nowhere", 302, "");
    server.setResponse("/missing", {404, "gone"});
    server.setResponse("/large", {200, QByteArray(5000, 'x')});
    const struct {
        QString url;
        qint64 maxBytes;
    } cases[] = {
        {byName("/loop"), 1024},
        {byName("/elsewhere"), 1024},
        {byName("/nowhere"), 1024},
        {byName("/missing"), 1024},
        {byName("/large"), 4999},
        {HttpTestServer::refusedUrl("/page"), 1024},
        {QStringLiteral("file:///etc/passwd"), 1024},
    };
    for (const auto& c : cases) {
        const auto page = fetch(c.url, c.maxBytes);
        EXPECT_FALSE(page->succeeded()) << c.url.toStdString();
    }
    // The first and every further redirect, then no more.
    EXPECT_EQ(server.hits("/loop"), PageFetch::kMaxRedirects + 1);
    // The limit is inclusive: the 5000-byte page passes at 5000, while the same page failed at
    // 4999 in the table above.
    EXPECT_TRUE(fetch(byName("/large"), 5000)->succeeded());
}

TEST_F(PageFetchTest, AbortEndsAtOnceAndDeletingSaysNothing) {
    // The answer is held back for 5 seconds, so both fetches below are still open when they are
    // aborted or deleted.
    server.setResponse("/slow", {200, "late", "text/plain", 5000});
    PageFetch aborted(manager, QUrl(byName("/slow")), 1024, 10000);
    QSignalSpy abortedEnd(&aborted, &PageFetch::finished);
    aborted.abort();
    // No event loop runs between abort() and this check, so finished has to be emitted before
    // abort() returns.
    EXPECT_EQ(abortedEnd.count(), 1);
    EXPECT_TRUE(aborted.isFinished());
    EXPECT_FALSE(aborted.succeeded());

    auto deleted = std::make_unique<PageFetch>(manager, QUrl(byName("/slow")), 1024, 10000);
    QSignalSpy deletedEnd(deleted.get(), &PageFetch::finished);
    // Confirms that the fetch is still under way; had it ended by itself, deleting it would prove
    // nothing.
    ASSERT_FALSE(deletedEnd.wait(300));
    deleted.reset();
    // The spy outlives the fetch, so it would have counted a signal sent during destruction.
    EXPECT_EQ(deletedEnd.count(), 0);
}

// A proxy from the environment carries the request; the server's own name
// is then the proxy's to look up. Skipped where the system's proxy settings
// do not come from the environment.
TEST_F(PageFetchTest, TheSystemsProxyIsAskedByItsAddress) {
    ::setenv("http_proxy", qPrintable(byName("")), 1);
    ::unsetenv("no_proxy");
    // Names under .example are reserved and lead to no real server, so the page can only come
    // through the proxy.
    const QUrl page(QStringLiteral("http://www.velmora.example/ad/page.php"));
    const QList<QNetworkProxy> system =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(page));
    if (system.isEmpty() || system.first().type() != QNetworkProxy::HttpProxy) {
        GTEST_SKIP() << "the system's proxy settings do not follow http_proxy here";
    }
    // A client sends a proxy the complete address in its request line, so the response is stored
    // under the whole URL instead of "/ad/page.php".
    server.setResponse(page.toEncoded(), {200, "via the proxy"});
    // The manager was configured in the fixture's constructor, before http_proxy was set, so the
    // proxy has to be looked up when the request is made.
    const auto proxied = fetch(page.toString());
    ::unsetenv("http_proxy");
    EXPECT_TRUE(proxied->succeeded());
    EXPECT_EQ(proxied->body(), QByteArray("via the proxy"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().headers.value("host"), QByteArray("www.velmora.example"));
}

}  // namespace
