/*
 * Drives the web panels against a local HTTP server and checks what they display, which links they
 * pass on and how they react to keys. A panel loads its address, reports navigationChecked once
 * the page has been judged, and on a bad page shows a built-in fallback and may schedule a retry.
 * The number of retries is shared by the whole process, so the fixture resets it before each test.
 * Links go to a replaced opener that records them. Search popup, weather strip and message board
 * are tested for where they differ from the advertisement panel.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "HttpTestServer.h"
#include "shared/platform/OpenLink.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "shared/web/CMsgHdlg.h"
#include "shared/web/CSerchHDlg.h"
#include "shared/web/CWeatherHDlg.h"
#include "shared/web/WebImages.h"
#include "support/NameLookups.h"
#include "support/Wait.h"

using namespace velmora::web;
using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

// The element with the id "load_ok" is the mark by which a panel accepts a page. The second page
// arrives just as well but lacks the mark, so it counts as a failed load.
const QByteArray kGoodPage = R"(<html><body><div id="load_ok">今日推荐</div></body></html>)";
const QByteArray kPlainPage = "<html><body><p>服务器维护中</p></body></html>";

QImage solid(Qt::GlobalColor color) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// PNG is lossless, so a colour served through this helper can be found again by exact comparison
// in shows().
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// True when some pixel of the widget as drawn has `color`.
bool shows(QWidget& widget, Qt::GlobalColor color) {
    // Converting to RGB32 gives each pixel full alpha, as in QColor::rgb(), so the two values can
    // be compared directly.
    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = QColor(color).rgb();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) == wanted) {
                return true;
            }
        }
    }
    return false;
}

class WebPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The count of retries outlives panels and tests; without the reset, earlier tests could
        // use up the three that a process gets.
        WebPanel::resetReloadsForTesting();
        velmora::platform::setLinkOpener([this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
        owner.resize(400, 300);
        owner.show();
    }
    // The opener captures the fixture, so it is removed before the fixture goes away.
    void TearDown() override { velmora::platform::setLinkOpener({}); }

    // Creates the panel on `url` and waits until its page has been checked.
    void open(WebPanel& panel, const QString& url) {
        // The spy is connected and the address set before Create(), because Create() starts the
        // load from m_strURL. A timeout ends this helper but not the calling test.
        QSignalSpy checked(&panel, &WebPanel::navigationChecked);
        panel.m_strURL = url;
        panel.Create(&owner);
        ASSERT_TRUE(checked.wait(10000));
    }

    static QString fallback() {
        return CADShowHDlg::fallbackAddress(QString::fromLatin1(velmora::platform::kAlarmProgram));
    }

    HttpTestServer server;
    // Outlives the panels that tests keep on the stack. This order matters because a QWidget
    // deletes the children it still has, which must not happen to a local variable.
    QWidget owner;
    QStringList opened;
};

TEST_F(WebPanelTest, PageWithLoadOkStays) {
    server.setResponse("/ad/clock/firstpage.php", {200, kGoodPage});
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    open(panel, server.url("/ad/clock/firstpage.php"));
    EXPECT_EQ(panel.currentAddress(), server.url("/ad/clock/firstpage.php"));
    EXPECT_TRUE(panel.toPlainText().contains(QStringLiteral("今日推荐")));
    EXPECT_FALSE(panel.isReloadPending());
    EXPECT_EQ(WebPanel::reloadsStarted(), 0);
}

TEST_F(WebPanelTest, BadLoadsShowTheFallbackAndRetryInAMinute) {
    server.setResponse("/plain.php", {200, kPlainPage});
    server.setResponse("/error.php", {500, kGoodPage});  // an error status is never good
    // Four kinds of bad load: a page without the mark, an address the server does not have, an
    // error status with an otherwise good body, and a refused connection.
    const QStringList urls = {server.url("/plain.php"), server.url("/missing.php"),
                              server.url("/error.php"),
                              HttpTestServer::refusedUrl("/ad/clock/firstpage.php")};
    for (const QString& url : urls) {
        // Four addresses with one retry each would exceed the limit of three per process, so the
        // last one would have no reload pending.
        WebPanel::resetReloadsForTesting();
        CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
        open(panel, url);
        EXPECT_EQ(panel.currentAddress(), fallback()) << url.toStdString();
        EXPECT_TRUE(panel.isReloadPending()) << url.toStdString();
        EXPECT_EQ(panel.reloadTimer().interval(), 60000);
        // The count is already 1 while the timer is still running: a retry is counted when it is
        // scheduled, not when it is carried out.
        EXPECT_EQ(WebPanel::reloadsStarted(), 1);
    }
}

TEST_F(WebPanelTest, FallbackPageCarriesItsLinks) {
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kReaderProgram));
    // A missing page is the simplest way to the fallback, which differs by program: this panel
    // belongs to the reader and gets the reader's page.
    open(panel, server.url("/missing.php"));
    EXPECT_EQ(panel.currentAddress(), QStringLiteral("qrc:/web/fallback-reader.html"));
    const QString text = panel.toPlainText();
    for (const char* link : {"Velmora官网", "网址导航", "百度一下", "联网失败，请检查网络;"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(link))) << link;
    }
    // The maker's link follows the configured site root.
    EXPECT_TRUE(panel.toHtml().contains(QString::fromUtf16(velmora::test::kLocalSiteRoot) + u'/'));
    EXPECT_EQ(panel.contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(WebPanelTest, RetryRecoversWhenThePageComesBack) {
    server.setResponses("/news.php", {{200, kPlainPage}, {200, kGoodPage}});
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    // Must come before open(), since the failed first load already starts the timer with the delay
    // then in force.
    panel.setReloadDelay(10);
    open(panel, server.url("/news.php"));
    ASSERT_EQ(panel.currentAddress(), fallback());
    // Connected in time although the delay is just 10 ms: the timer can fire only when events are
    // processed again, which happens in the wait below.
    QSignalSpy checked(&panel, &WebPanel::navigationChecked);
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(panel.currentAddress(), server.url("/news.php"));
    EXPECT_FALSE(panel.isReloadPending());
}

TEST_F(WebPanelTest, AtMostThreeRetriesPerProcessOverAllPanels) {
    // The first panel's page comes back on its second retry: two retries used.
    server.setResponses("/first.php", {{200, kPlainPage}, {200, kPlainPage}, {200, kGoodPage}});
    server.setResponse("/second.php", {200, kPlainPage});
    CADShowHDlg first(QString::fromLatin1(velmora::platform::kAlarmProgram));
    first.setReloadDelay(10);
    open(first, server.url("/first.php"));
    ASSERT_TRUE(
        waitUntil([&] { return first.currentAddress() == server.url("/first.php"); }, 10000));
    // One first load and two retries make three requests, which leaves one of the three retries
    // for the next panel.
    EXPECT_EQ(server.hits("/first.php"), 3);
    EXPECT_EQ(WebPanel::reloadsStarted(), 2);

    // A second panel whose page never loads gets the one retry that is left.
    CADShowHDlg second(QString::fromLatin1(velmora::platform::kAlarmProgram));
    second.setReloadDelay(10);
    // The spy inside open() ends with that call, so this one counts over both loads: the first and
    // the single retry.
    QSignalSpy checks(&second, &WebPanel::navigationChecked);
    open(second, server.url("/second.php"));
    ASSERT_TRUE(waitUntil([&] { return checks.count() == 2; }, 10000));
    // Twenty times the retry delay, so that a retry beyond the limit would show up in the hits
    // below.
    spinFor(200);
    EXPECT_EQ(server.hits("/second.php"), 2);
    EXPECT_EQ(WebPanel::reloadsStarted(), 3);
    EXPECT_FALSE(second.isReloadPending());
    EXPECT_EQ(second.currentAddress(), fallback());

    // From now on no panel retries.
    CADShowHDlg third(QString::fromLatin1(velmora::platform::kAlarmProgram));
    open(third, server.url("/second.php"));
    EXPECT_EQ(third.currentAddress(), fallback());
    // The delay is left at its default here: with the limit used up, no timer is started at all,
    // so there is nothing to wait for.
    EXPECT_FALSE(third.isReloadPending());
    EXPECT_EQ(WebPanel::reloadsStarted(), 3);
}

TEST_F(WebPanelTest, PageThatTricklesInFailsAtItsDeadline) {
    // One byte every 200 ms: the whole page would take over ten seconds.
    server.setResponse("/slow.php", {200, kGoodPage, "text/html", 0, 200});
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    // The page has 62 bytes and would take about 12.4 s, more than the 10 s open() waits. Each gap
    // is only 200 ms, so the load fails in time just because the deadline counts from the start of
    // the fetch.
    panel.setFetchDeadline(1000);
    open(panel, server.url("/slow.php"));
    EXPECT_EQ(panel.currentAddress(), fallback());
    EXPECT_TRUE(panel.isReloadPending());
}

// Only pictures from the web are shown; local files are never read, not even
// a device that never ends.
TEST_F(WebPanelTest, PicturesComeOnlyFromTheWeb) {
    QTemporaryDir home;
    const QString secretPath = home.filePath(QStringLiteral("secret.png"));
    // Red stands for the local file and blue for the picture from the server, so one look at the
    // drawn panel tells which of them was used.
    ASSERT_TRUE(solid(Qt::red).save(secretPath));
    server.setResponse("/pic.png", {200, png(solid(Qt::blue)), "image/png"});
    // One pixel wider than the permitted side and only 2 high, so the width alone is what gets it
    // refused.
    server.setResponse(
        "/huge.png",
        {200, png(QImage(WebImages::kMaxImageSide + 1, 2, QImage::Format_RGB32)), "image/png"});
    // Each local file is named both as a file: address and as a bare path. A bare path is relative
    // to the page and so leads to the server, not to the disk. The good picture stands last, so it
    // also shows that the refused ones do not hold up the rest.
    const QByteArray page =
        "<html><body><div id=\"load_ok\">"
        "<img src=\"file:///dev/zero\"><img src=\"/dev/zero\">"
        "<img src=\"" +
        QUrl::fromLocalFile(secretPath).toEncoded() +
        "\">"
        "<img src=\"" +
        secretPath.toUtf8() +
        "\">"
        "<img src=\"/huge.png\"><img src=\"/pic.png\">"
        "</div></body></html>";
    server.setResponse("/ad.php", {200, page});
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    panel.resize(400, 300);
    open(panel, server.url("/ad.php"));
    panel.show();
    EXPECT_FALSE(shows(panel, Qt::red));
    // Pictures arrive after the page itself has been checked, so blue has to be waited for. Red is
    // looked for before and after, as a local picture could appear at either time.
    ASSERT_TRUE(waitUntil([&] { return shows(panel, Qt::blue); }, 10000));
    EXPECT_FALSE(shows(panel, Qt::red));
    // The size is known only after the download: the picture is requested once, refused, and not
    // requested again.
    EXPECT_EQ(server.hits("/huge.png"), 1);
    EXPECT_TRUE(
        WebImages::decode(png(QImage(WebImages::kMaxImageSide + 1, 2, QImage::Format_RGB32)))
            .isNull());
    // Pictures that fail do not make the page a bad one; the panel stays on its address.
    EXPECT_EQ(panel.currentAddress(), server.url("/ad.php"));
}

// Found by fuzzing: a GIF whose frame announces 1027x2 inside a screen
// 57859 pixels wide decodes to the screen's size.
TEST(WebImagesTest, APictureLargerThanItsAnnouncedSizeIsRefused) {
    const QByteArray gif = QByteArray::fromHex(
        "47494638396103e20200f00000ff00000000ff21f90400000000002c00000000030402000002018411"
        "50003b");
    // A refusal is reported as a null image, the same result as for the picture that is too wide.
    EXPECT_TRUE(WebImages::decode(gif).isNull());
}

TEST_F(WebPanelTest, AddressWithBlanksMatchesItsEncodedForm) {
    server.setResponse("/ad/clock/first%20page.php", {200, kGoodPage});
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    // The blank is sent as %20, the form under which the page is registered. The panel must treat
    // both spellings as one address, or it would not take the loaded page for its own.
    open(panel, server.url("/ad/clock/first page.php"));
    EXPECT_EQ(server.hits("/ad/clock/first%20page.php"), 1);
    EXPECT_FALSE(panel.isReloadPending());
    EXPECT_TRUE(panel.toPlainText().contains(QStringLiteral("今日推荐")));
}

TEST_F(WebPanelTest, AddressWithChineseTextMatchesItself) {
    server.setResponse("/ad/%E9%97%B9%E9%92%9F.php", {200, kPlainPage});
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    // The two characters are sent as their UTF-8 bytes: 闹 becomes %E9%97%B9 and 钟 becomes
    // %E9%92%9F. The page lacks the mark on purpose, because the pending retry is what proves that
    // the address was recognised.
    open(panel, server.url("/ad/闹钟.php"));
    EXPECT_EQ(server.hits("/ad/%E9%97%B9%E9%92%9F.php"), 1);
    EXPECT_TRUE(panel.isReloadPending());  // recognised as its own page, so it is retried
}

TEST_F(WebPanelTest, LoadOkMustBeAnElementId) {
    // Tag and attribute names match in any case, and the value may stand in double quotes, single
    // quotes or none.
    EXPECT_TRUE(WebPanel::hasLoadOkElement(QStringLiteral("<div id=\"load_ok\"></div>")));
    EXPECT_TRUE(WebPanel::hasLoadOkElement(QStringLiteral("<SPAN class=a ID='load_ok'>")));
    EXPECT_TRUE(WebPanel::hasLoadOkElement(QStringLiteral("<i id=load_ok>")));
    // The words alone are not enough: plain text, another attribute ending in "id", a longer value
    // and an element inside a comment must not pass.
    EXPECT_FALSE(WebPanel::hasLoadOkElement(QStringLiteral("<p>load_ok</p>")));
    EXPECT_FALSE(WebPanel::hasLoadOkElement(QStringLiteral("<p data-id=\"load_ok\">")));
    EXPECT_FALSE(WebPanel::hasLoadOkElement(QStringLiteral("<p id=\"load_ok_not\">")));
    EXPECT_FALSE(WebPanel::hasLoadOkElement(QStringLiteral("<!-- <p id=\"load_ok\"> -->")));
}

TEST_F(WebPanelTest, OnlyWebLinksLeaveThePanel) {
    server.setResponse("/ad/clock/firstpage.php", {200, kGoodPage});
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    open(panel, server.url("/ad/clock/firstpage.php"));
    // Emitting the signal takes the place of a mouse click. The handler runs within the emit, so
    // the list can be read directly afterwards.
    for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.example",
                             "ftp://ftp.example/x", "qrc:/web/fallback-alarm.html"}) {
        emit panel.anchorClicked(QUrl(QString::fromLatin1(link)));
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
    emit panel.anchorClicked(QUrl(QStringLiteral("https://news.example/a?b=1")));
    // A link without a host is resolved against the page's address, so the opener receives a full
    // server address.
    emit panel.anchorClicked(QUrl(QStringLiteral("/ad/clock/more.php")));  // relative to the page
    EXPECT_EQ(opened, QStringList({QStringLiteral("https://news.example/a?b=1"),
                                   server.url("/ad/clock/more.php")}));
    // The panel itself stays on its page.
    EXPECT_EQ(panel.currentAddress(), server.url("/ad/clock/firstpage.php"));
}

TEST_F(WebPanelTest, KeyFilterSwallowsBrowserKeysAndEscClosesThePanel) {
    int ownerShortcuts = 0;
    // The owner gets shortcuts for the same keys the panel has to swallow. Any key the panel let
    // through would raise the counter.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::CTRL | Qt::Key_F),
          QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_Return)}) {
        auto* shortcut = new QShortcut(keys, &owner);
        QObject::connect(shortcut, &QShortcut::activated, [&ownerShortcuts] { ++ownerShortcuts; });
    }
    server.setResponse("/p.php", {200, kGoodPage});
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    open(panel, server.url("/p.php"));
    panel.show();
    // Qt triggers window shortcuts only in the active window. Without this the counter could stay
    // at 0 for the wrong reason.
    owner.activateWindow();
    panel.setFocus();
    QTest::keyClick(&panel, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&panel, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(&panel, Qt::Key_F5);
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(ownerShortcuts, 0);
    EXPECT_FALSE(panel.isDestroyed());

    QTest::keyClick(&panel, Qt::Key_Escape);
    // Destroyed means closed and out of use here, while the object itself still exists as a local
    // variable; that is why it can be asked again below.
    EXPECT_TRUE(panel.isDestroyed());
    EXPECT_FALSE(panel.isVisible());
    // A destroyed panel fetches nothing more.
    panel.navigate(server.url("/p.php"));
    spinFor(100);
    EXPECT_EQ(server.hits("/p.php"), 1);
    // Esc must stop at the panel and not close the window around it.
    EXPECT_TRUE(owner.isVisible());
}

TEST_F(WebPanelTest, SearchPopupOpensLinksInTheBrowserAndCloses) {
    // Kept on the heap because the popup deletes itself; the QPointer turns null when that has
    // happened, which the test waits for.
    QPointer<CSerchHDlg> popup = new CSerchHDlg;
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    popup->m_strURL = server.url("/ad/clock/serchpage.php");
    QSignalSpy checked(popup.data(), &WebPanel::navigationChecked);
    popup->Create(nullptr);
    popup->show();
    ASSERT_TRUE(checked.wait(10000));
    // The server has no such page: the built-in search page, and no retry.
    EXPECT_EQ(popup->currentAddress(), QString::fromUtf16(CSerchHDlg::kFallbackPage));
    EXPECT_FALSE(popup->isReloadPending());

    // Following a link does two things: the address goes to the opener at once, and the popup is
    // deleted a little later from the event loop.
    emit popup->anchorClicked(QUrl(QStringLiteral("https://www.baidu.com/")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.baidu.com/")});
    ASSERT_TRUE(waitUntil([&popup] { return popup.isNull(); }, 5000));
}

// Enter follows the link that has the keyboard focus in the search popup, and
// is swallowed in the other panels.
TEST_F(WebPanelTest, EnterReachesOnlyTheSearchPopupsPage) {
    CADShowHDlg panel(QString::fromLatin1(velmora::platform::kAlarmProgram));
    // Goes straight to the built-in page without Create(), as no server is needed to have links on
    // the page.
    panel.navigate(fallback());
    panel.show();
    panel.setFocus();
    // Tab puts the focus on the first link, so Return would open it if the key reached the page.
    QTest::keyClick(&panel, Qt::Key_Tab);
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());

    QPointer<CSerchHDlg> popup = new CSerchHDlg;
    popup->navigate(QString::fromUtf16(CSerchHDlg::kFallbackPage));
    popup->show();
    popup->setFocus();
    QTest::keyClick(popup.data(), Qt::Key_Tab);
    QTest::keyClick(popup.data(), Qt::Key_Return);
    // This is the first link on the built-in search page, the one Tab selects.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.baidu.com/")});
    ASSERT_TRUE(waitUntil([&popup] { return popup.isNull(); }, 5000));
}

TEST_F(WebPanelTest, EscDeletesTheSearchPopup) {
    QPointer<CSerchHDlg> popup = new CSerchHDlg;
    popup->show();
    QTest::keyClick(popup.data(), Qt::Key_Escape);
    // Unlike the advertisement panel, which stays as an object after Esc, the popup is gone
    // completely.
    ASSERT_TRUE(waitUntil([&popup] { return popup.isNull(); }, 5000));
}

TEST_F(WebPanelTest, WeatherStripOpensNothing) {
    CWeatherHDlg weather(&owner);
    // No address is set: Create() takes the strip to its own local page, and a click there is not
    // passed to the opener, although it is an ordinary https link.
    weather.Create(&owner);
    EXPECT_EQ(weather.currentAddress(), QString::fromUtf16(CWeatherHDlg::kLocalPage));
    emit weather.anchorClicked(QUrl(QStringLiteral("https://www.weather.com.cn/")));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebPanelTest, MessageBoardShowsTheServerPageAsItIs) {
    server.setResponse("/ad/clock/message.php", {200, kPlainPage});
    CMsgHdlg dialog(&owner);
    dialog.panel()->m_strURL = server.url("/ad/clock/message.php");
    bool sawLoadingPage = false;
    // The runner stands in for the modal loop, which would otherwise wait for a user. It is called
    // while the loading text is still displayed, then waits for the page, and its return value
    // becomes the result of DoModal().
    CMsgHdlg::setRunner([&](CMsgHdlg& d) {
        sawLoadingPage = d.panel()->toPlainText().contains(QStringLiteral("正在打开，请稍候..."));
        QSignalSpy checked(d.panel(), &WebPanel::navigationChecked);
        checked.wait(10000);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    // The runner is static and refers to local variables of this test, so it has to be taken out
    // before they go.
    CMsgHdlg::setRunner({});
    EXPECT_TRUE(sawLoadingPage);
    // No check: a page without "load_ok" is shown all the same.
    EXPECT_EQ(dialog.panel()->currentAddress(), server.url("/ad/clock/message.php"));
    // The board keeps the normal context menu, which the advertisement panel switches off.
    EXPECT_EQ(dialog.panel()->contextMenuPolicy(), Qt::DefaultContextMenu);
}

}  // namespace
