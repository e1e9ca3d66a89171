#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include "shared/web/NetworkAccess.h"

class QNetworkAccessManager;

namespace velmora::web {

class PageFetch;
class WebImages;

// A small embedded page of the maker's server. It shows a built-in page at
// once, fetches `m_strURL`, keeps the fetched page only when it carries the
// element id "load_ok", and otherwise falls back to the built-in page and
// (when enabled) tries the real page again 60 s later, at most three times per
// process over all panels. Links leave the panel only as http/https addresses
// opened in the default browser. Pictures come only from http/https through
// the same capped, time-limited fetches as the page; nothing is read from
// local files.
class WebPanel : public QTextBrowser {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebPanel)

public:
    enum class KeyFilter {
        Panel,  // Ctrl+N, Ctrl+F, Enter, F5 swallowed; Esc closes the panel
        Popup,  // as Panel, but Enter reaches the page
        None,
    };
    enum class NewWindows {
        OpenInBrowser,          // open the link in the default browser
        OpenInBrowserAndClose,  // ... then close the panel
        Cancel,                 // nothing opens
    };
    struct Options {
        QString firstPage;         // built-in page shown at creation ("qrc:/web/...")
        QString fallbackPage;      // built-in page replacing a bad one; empty: no check
        QStringList keptPages;     // further built-in pages the check leaves alone
        bool reloadTimer = false;  // retry the real page after a fallback
        bool contextMenu = false;
        KeyFilter keyFilter = KeyFilter::Panel;
        NewWindows newWindows = NewWindows::OpenInBrowser;
        QString siteRoot;  // replaces %SITE_ROOT% in built-in pages
    };

    static constexpr int kReloadDelayMs = 60000;
    static constexpr int kMaxReloads = 3;

    explicit WebPanel(Options options, QWidget* parent = nullptr);
    ~WebPanel() override;

    // The page to show; set by the owner before Create().
    QString m_strURL;

    // Shows the first page, then navigates to m_strURL.
    void Create(QWidget* owner);
    // Shows `address`: a built-in page ("qrc:") at once, an http/https page
    // once fetched. Anything else is refused.
    void navigate(const QString& address);
    // Closes the panel for good (Esc): stops fetching and retrying and hides
    // it; the owner keeps working without it.
    void destroyWindow();

    bool isDestroyed() const { return m_destroyed; }
    // The address of the page now shown.
    const QString& currentAddress() const { return m_currentAddress; }
    bool isReloadPending() const { return m_reloadTimer.isActive(); }
    const QTimer& reloadTimer() const { return m_reloadTimer; }
    void setReloadDelay(int ms) { m_reloadTimer.setInterval(ms); }
    // How long one fetch (page or picture) may take in all before it fails.
    void setFetchDeadline(int ms);

    // How many retries all panels of this process have started.
    static int reloadsStarted();
    static void resetReloadsForTesting();

    // True when an HTML text carries an element whose id is "load_ok".
    static bool hasLoadOkElement(const QString& html);

signals:
    // A navigation ended and its page was checked; `address` is the page shown.
    void navigationChecked(const QString& address);
    void windowDestroyed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    QVariant loadResource(int type, const QUrl& name) override;
    void closeEvent(QCloseEvent* event) override;
    // Called for a navigation that ended at `address` (as the page reports it).
    virtual void checkNavigation(const QString& address, bool hasLoadOk);
    void showFallback();

private:
    // Shows a built-in page and returns its markup.
    QString showBuiltIn(const QString& address);
    void showHtml(const QString& html, const QUrl& base);
    void imageArrived(const QUrl& url, const QImage& image);
    void fetched(PageFetch* fetch);
    void linkClicked(const QUrl& link);
    void startReloadTimer();

    Options m_options;
    QNetworkAccessManager* m_network;
    WebImages* m_images;
    QPointer<PageFetch> m_fetch;
    int m_fetchDeadlineMs = kFetchDeadlineMs;
    QTimer m_reloadTimer;
    QString m_currentAddress;
    bool m_destroyed = false;
};

}  // namespace velmora::web
