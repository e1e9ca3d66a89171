/*
 * Shows a small window that rises from the bottom edge of the primary screen's work area, waits
 * and sinks again. Show() builds it, then OnInitDialog() places it, loads the panel page and
 * starts the first slide. From there the animation and the timer drive each other: slideEnded()
 * starts the timer, OnTimer() starts the slide out, and the end of that slide closes the window.
 */
#include "alarmdesk/ui/settings/CShowZDDlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "alarmdesk/ui/settings/ChimeClockView.h"
#include "alarmdesk/ui/settings/ChimePagePanel.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/platform/TaskbarHint.h"
#include "shared/web/ServerAddresses.h"

// The window owns itself through WA_DeleteOnClose: the caller must not delete it, and the returned
// pointer goes stale after closing.
CShowZDDlg* CShowZDDlg::Show(const Clock& clock) {
    auto* window = new CShowZDDlg(clock);
    window->OnInitDialog();
    return window;
}

CShowZDDlg::CShowZDDlg(const Clock& clock) : ClxDialog(nullptr) {
    setObjectName(QStringLiteral("CShowZDDlg"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A tool window has no taskbar entry.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setCaptionHeight(kCaptionHeight);
    setWindowTitle(QString());
    setAccessibleName(kTitle);

    // The built-in page: the clock line, the program's built-in panel page
    // below it. The maker's page, once kept, fills the window alone.
    m_pClock = new ChimeClockView(clock, this);
    m_pClock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pPanel = new ChimePagePanel(this);
    m_pPanel->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pClock);
    layout->addWidget(m_pPanel, 1);
    setFixedSize(kClientSize.grownBy(contentsMargins()));

    connect(m_pPanel, &ChimePagePanel::pageKept, m_pClock, &QWidget::hide);
    connect(m_pPanel, &ChimePagePanel::pageRefused, m_pClock, &QWidget::show);
    connect(m_pPanel, &velmora::web::WebPanel::windowDestroyed, this, &QWidget::close);

    m_closeTimer.setObjectName(QStringLiteral("timer1424"));
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(kShowMs);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_CLOSE); });

    m_slide.setDuration(kSlideMs);
    connect(&m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& rows) { showRows(rows.toInt()); });
    connect(&m_slide, &QAbstractAnimation::finished, this, &CShowZDDlg::slideEnded);
}

void CShowZDDlg::OnInitDialog() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), size());
    // QRect::right() and bottom() are the last pixel inside, hence the + 1. In a 1920 x 1040 area
    // at the origin, a 252 x 141 window rests at (1668, 899).
    m_rcRest = QRect(QPoint(area.right() + 1 - width(), area.bottom() + 1 - height()), size());

    m_pPanel->m_strURL =
        velmora::web::ServerAddresses(QString::fromLatin1(velmora::platform::kAlarmProgram))
            .url(velmora::web::pages::kClockChime);
    m_pPanel->Create(nullptr);

    // What task switchers and window lists call it; the caption band itself
    // stays empty.
    winId();
    // winId() has just created the native window; before that, windowHandle() would be null.
    windowHandle()->setTitle(kTitle);
    velmora::platform::keepOffTaskbar(*windowHandle());
    // Cut down to one row before show(), so that the full window does not flash up ahead of the
    // slide.
    showRows(1);
    show();
    slide(true);
}

bool CShowZDDlg::showsServerPage() const {
    return !m_pPanel->showsBuiltInPage();
}

void CShowZDDlg::slide(bool in) {
    m_bSlidingIn = in;
    // stop() does not emit finished, so a slide cut short never reaches slideEnded().
    m_slide.stop();
    m_slide.setStartValue(in ? 1 : height());
    m_slide.setEndValue(in ? height() : 0);
    m_slide.start();
}

void CShowZDDlg::showRows(int rows) {
    // An empty mask would show the whole window: one row is the least.
    rows = std::clamp(rows, 1, height());
    // With a height of 141 and 40 rows, the top edge lies 101 pixels below its resting place, and
    // the mask hides the 101 rows that would hang below the work area.
    move(m_rcRest.left(), m_rcRest.top() + height() - rows);
    if (rows < height()) {
        setMask(QRegion(0, 0, width(), rows));
    } else {
        clearMask();
    }
}

void CShowZDDlg::slideEnded() {
    emit slideFinished(m_bSlidingIn);
    if (m_bSlidingIn) {
        // Started only now, so the window stays fully visible for the whole interval: 800 + 15000
        // + 800 ms from first to last.
        m_closeTimer.start();
    } else {
        close();
    }
}

void CShowZDDlg::OnTimer(int nIDEvent) {
    if (nIDEvent != TIMER_CLOSE) {
        return;
    }
    // Matters when this is called directly: a timeout still to come would start the slide out
    // again.
    m_closeTimer.stop();
    slide(false);
}

void CShowZDDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F5:
            break;
        default:
            ClxDialog::keyPressEvent(event);
            return;
    }
    event->accept();
}
