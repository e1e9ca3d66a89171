/*
 * Shows HTML in a text browser and decides, when a navigation ends, whether the page may stay.
 * navigate() renders a qrc: page at once or starts a fetch that comes back through fetched(); both
 * ways run checkNavigation(), which may swap in the fallback page and arm the retry timer, and
 * then emit navigationChecked. Pictures take a second path: the document asks loadResource(), gets
 * a placeholder for a web picture not yet there, and is laid out again from imageArrived().
 * m_currentAddress follows what is shown, and m_destroyed, once set, makes navigate() and
 * fetched() do nothing more to the page.
 */
#include "shared/web/WebPanel.h"

#include <QFile>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <atomic>

#include "shared/platform/OpenLink.h"
#include "shared/web/NetworkAccess.h"
#include "shared/web/PageFetch.h"
#include "shared/web/WebImages.h"

// Resources of a static library must be registered by hand, outside any namespace.
static void initWebResources() {
    Q_INIT_RESOURCE(web);
}

namespace velmora::web {

namespace {
// Shared by the panels of the process, hence atomic. It counts retries armed, whether or not they
// later bring the page.
std::atomic<int> s_reloadsStarted{0};

constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;

bool isBuiltIn(const QString& address) {
    return address.startsWith(u"qrc:");
}

// The path of qrc:/web/a.html is /web/a.html, so the file opened is :/web/a.html. A missing
// resource gives empty bytes, which end as an empty page or a placeholder picture.
QByteArray readBuiltInBytes(const QUrl& address) {
    QFile file(u':' + address.path());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QString readBuiltIn(const QString& address) {
    return QString::fromUtf8(readBuiltInBytes(QUrl(address)));
}

bool isFilteredKey(const QKeyEvent* event, WebPanel::KeyFilter filter) {
    if (filter == WebPanel::KeyFilter::None) {
        return false;
    }
    const int key = event->key();
    if (event->modifiers().testFlag(Qt::ControlModifier) &&
        (key == Qt::Key_N || key == Qt::Key_F)) {
        return true;
    }
    if (key == Qt::Key_F5 || key == Qt::Key_Escape) {
        return true;
    }
    return filter == WebPanel::KeyFilter::Panel && (key == Qt::Key_Return || key == Qt::Key_Enter);
}
}  // namespace

WebPanel::WebPanel(Options options, QWidget* parent)
    : QTextBrowser(parent),
      m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this)),
      m_images(new WebImages(m_network, this)) {
    initWebResources();
    configureNetworkAccess(*m_network);
    // With link opening off, a click only emits anchorClicked, so linkClicked() alone decides
    // where it leads.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    if (!m_options.contextMenu) {
        setContextMenuPolicy(Qt::NoContextMenu);
    }
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] { navigate(m_strURL); });
    connect(this, &QTextBrowser::anchorClicked, this, &WebPanel::linkClicked);
    connect(m_images, &WebImages::imageArrived, this, &WebPanel::imageArrived);
}

WebPanel::~WebPanel() {
    // The fetches go before the manager they use.
    delete m_fetch;
    // Its destructor deletes the picture fetches still under way. Left to the QObject base, that
    // could happen after the manager, also a child, is gone.
    delete m_images;
}

void WebPanel::Create(QWidget* owner) {
    if (owner && parentWidget() != owner) {
        setParent(owner, windowFlags());
    }
    // Shown without a check or a signal. It stays when m_strURL is empty, as navigate() then
    // returns at once.
    showBuiltIn(m_options.firstPage.isEmpty() ? m_options.fallbackPage : m_options.firstPage);
    navigate(m_strURL);
}

void WebPanel::navigate(const QString& address) {
    if (m_destroyed || address.isEmpty()) {
        return;
    }
    if (isBuiltIn(address)) {
        const QString html = showBuiltIn(address);
        checkNavigation(address, hasLoadOkElement(html));
        emit navigationChecked(m_currentAddress);
        return;
    }
    const QUrl url(address, QUrl::TolerantMode);
    if (!platform::isWebLink(url)) {
        return;
    }
    if (m_fetch) {
        m_fetch->abort();
    }
    auto* fetch = new PageFetch(*m_network, url, kMaxPageBytes, m_fetchDeadlineMs, this);
    // fetched() compares against m_fetch, so a late finish of the aborted fetch is recognised and
    // dropped.
    m_fetch = fetch;
    connect(fetch, &PageFetch::finished, this, [this, fetch] { fetched(fetch); });
}

void WebPanel::fetched(PageFetch* fetch) {
    // The fetch is the sender of the signal being handled and its body is still read below, so it
    // must outlive this call.
    fetch->deleteLater();
    if (fetch != m_fetch || m_destroyed) {
        return;  // replaced by a newer navigation, or closed
    }
    m_fetch.clear();
    // A failed load (no network, refused, HTTP error) ends on an error page
    // under the requested address: it carries no "load_ok".
    if (!fetch->succeeded()) {
        checkNavigation(fetch->requestedUrl().toString(), false);
        emit navigationChecked(m_currentAddress);
        return;
    }
    const QUrl address = fetch->url();
    const QString html = decodeServerText(fetch->body());
    showHtml(html, address);
    // Set before the check: a fallback shown there overwrites it, and navigationChecked must name
    // the page left on screen.
    m_currentAddress = address.toString();
    checkNavigation(m_currentAddress, hasLoadOkElement(html));
    emit navigationChecked(m_currentAddress);
}

void WebPanel::checkNavigation(const QString& reported, bool hasLoadOk) {
    if (m_options.fallbackPage.isEmpty()) {
        return;
    }
    QString address = reported;
    address.replace(QStringLiteral("%20"), QStringLiteral(" "));
    // A substring test, so a reported address with a query added still counts as the wanted page.
    // Only that page is held to the load_ok mark and retried; another address gets the fallback
    // without a retry, unless it is blank, the fallback itself or a kept page.
    if (!m_strURL.isEmpty() && address.contains(m_strURL)) {
        if (!hasLoadOk) {
            showFallback();
            startReloadTimer();
        }
        return;
    }
    if (!address.contains(u"about:blank") && address != m_options.fallbackPage &&
        !m_options.keptPages.contains(address)) {
        showFallback();
    }
}

void WebPanel::showFallback() {
    showBuiltIn(m_options.fallbackPage);
}

void WebPanel::startReloadTimer() {
    if (!m_options.reloadTimer || m_reloadTimer.isActive()) {
        return;
    }
    int started = s_reloadsStarted.load();
    // Takes one of the kMaxReloads slots: a failed exchange refreshes `started` and the limit is
    // tested again. With 2 taken, the exchange stores 3 and `started` stays 2, so the timer
    // starts; the next caller reads 3, skips the loop and starts nothing.
    while (started < kMaxReloads && !s_reloadsStarted.compare_exchange_weak(started, started + 1)) {
    }
    if (started < kMaxReloads) {
        m_reloadTimer.start();
    }
}

QString WebPanel::showBuiltIn(const QString& address) {
    if (address.isEmpty()) {
        return {};
    }
    QString html = readBuiltIn(address);
    html.replace(QStringLiteral("%SITE_ROOT%"), m_options.siteRoot);
    showHtml(html, QUrl(address));
    m_currentAddress = address;
    return html;
}

void WebPanel::showHtml(const QString& html, const QUrl& base) {
    // The order matters: resetting later would drop pictures setHtml() may just have asked for,
    // and loadResource() resolves relative names against the base address.
    m_images->reset();
    document()->setBaseUrl(base);
    setHtml(html);
}

void WebPanel::setFetchDeadline(int ms) {
    m_fetchDeadlineMs = ms;
    m_images->setFetchDeadline(ms);
}

QVariant WebPanel::loadResource(int type, const QUrl& name) {
    // Whatever this returns must not be null: for a null answer the text
    // document reads the address as a local file itself.
    const QUrl url = document()->baseUrl().resolved(name);
    const bool builtIn = url.scheme() == u"qrc";
    if (type == QTextDocument::ImageResource) {
        if (builtIn) {
            const QImage picture = WebImages::decode(readBuiltInBytes(url));
            return picture.isNull() ? WebImages::placeholder() : picture;
        }
        return m_images->image(url);
    }
    if (builtIn) {
        return QString::fromUtf8(readBuiltInBytes(url));
    }
    return QString();  // no style sheets or documents from anywhere else
}

void WebPanel::imageArrived(const QUrl& url, const QImage& image) {
    document()->addResource(QTextDocument::ImageResource, url, image);
    document()->markContentsDirty(0, document()->characterCount());
}

void WebPanel::linkClicked(const QUrl& link) {
    const QUrl target = document()->baseUrl().resolved(link);
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        scrollToAnchor(link.fragment());
        return;
    }
    // Every link opens as a new window would: in the default browser, and
    // only when it is a web address.
    if (m_options.newWindows == NewWindows::Cancel || !platform::isWebLink(target)) {
        return;
    }
    platform::OpenLink(target.toString(QUrl::FullyEncoded));
    if (m_options.newWindows == NewWindows::OpenInBrowserAndClose) {
        // Closes only after the click still being handled has returned to the event loop.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void WebPanel::destroyWindow() {
    if (m_destroyed) {
        return;
    }
    // Set before abort(): should that emit finished at once, fetched() drops it and neither
    // fallback nor retry follows.
    m_destroyed = true;
    m_reloadTimer.stop();
    if (m_fetch) {
        m_fetch->abort();
    }
    hide();
    emit windowDestroyed();
}

void WebPanel::keyPressEvent(QKeyEvent* event) {
    if (!isFilteredKey(event, m_options.keyFilter)) {
        QTextBrowser::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        destroyWindow();
    }
}

bool WebPanel::event(QEvent* event) {
    // Claim the filtered keys before window shortcuts see them.
    if (event->type() == QEvent::ShortcutOverride &&
        isFilteredKey(static_cast<QKeyEvent*>(event), m_options.keyFilter)) {
        event->accept();
        return true;
    }
    return QTextBrowser::event(event);
}

void WebPanel::wheelEvent(QWheelEvent* event) {
    QTextBrowser::wheelEvent(event);
    event->accept();  // the page scrolls; the owner never does
}

void WebPanel::closeEvent(QCloseEvent* event) {
    m_reloadTimer.stop();
    QTextBrowser::closeEvent(event);
}

int WebPanel::reloadsStarted() {
    return s_reloadsStarted.load();
}

void WebPanel::resetReloadsForTesting() {
    s_reloadsStarted = 0;
}

bool WebPanel::hasLoadOkElement(const QString& html) {
    static const QRegularExpression comments(QStringLiteral("<!--.*?-->"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // Needs whitespace before id and the same quote, or none, on both sides of the value. So
    // id='load_ok' counts, while data-id="load_ok" and id="load_ok2" do not.
    static const QRegularExpression loadOk(
        QStringLiteral(R"(<[a-z][^>]*\sid\s*=\s*(["']?)load_ok\1(?=[\s/>]))"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = html;
    text.remove(comments);
    return loadOk.match(text).hasMatch();
}

}  // namespace velmora::web
