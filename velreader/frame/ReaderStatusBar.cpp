#include "velreader/frame/ReaderStatusBar.h"

#include "shared/platform/SecondTicker.h"

#include <QLabel>
#include <QProgressBar>

#include "shared/controls/SkinFonts.h"
#include "velreader/frame/ElidedLabel.h"

namespace {

const QString kIdle = QStringLiteral("就绪");

template <typename Label = QLabel>
Label* pane(const QString& id, const QString& text, int width, QWidget* parent) {
    auto* label = new Label(parent);
    label->setObjectName(id);
    // Panes show book names and prompts as written, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (width > 0) {
        label->setFixedWidth(width);
    }
    return label;
}

}  // namespace

ReaderStatusBar::ReaderStatusBar(QWidget* parent)
    : QStatusBar(parent),
      m_pPrompt(pane(QStringLiteral("id0"), kIdle, 200, this)),
      m_pName(pane<ElidedLabel>(QStringLiteral("id105"), QString(), 160, this)),
      m_pBar(new QProgressBar(this)),
      m_pPercent(pane(QStringLiteral("id108"), QStringLiteral("0.0%"), 60, this)),
      m_pFiller(pane(QStringLiteral("id107"), QStringLiteral("   "), 0, this)),
      m_pClock(pane(QStringLiteral("id104"), QStringLiteral("00:00:00"), 100, this)) {
    setObjectName(QStringLiteral("ReaderStatusBar"));
    setFont(velmora::controls::cjkSerifFont(14));
    QPalette red = m_pName->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_pName->setPalette(red);
    setBookName(QStringLiteral(" "));
    m_pBar->setObjectName(QStringLiteral("id106"));
    m_pBar->setRange(0, 100);
    m_pBar->setValue(0);
    m_pBar->setTextVisible(false);
    m_pBar->setFixedWidth(80);

    // Every pane is permanent: a temporary message hides the normal widgets
    // and lets the others slide left. Messages (the prompts of toolbar
    // buttons and menu items) are shown in the first pane instead.
    addPermanentWidget(m_pPrompt);
    addPermanentWidget(m_pName);
    addPermanentWidget(m_pBar);
    addPermanentWidget(m_pPercent);
    addPermanentWidget(m_pFiller, 1);
    addPermanentWidget(m_pClock);

    connect(this, &QStatusBar::messageChanged, this, &ReaderStatusBar::showPrompt);

    // The clock moves on with every second's tick, never between them.
    connect(&velmora::platform::SecondTicker::instance(), &velmora::platform::SecondTicker::tick,
            this, [this] { showTime(QTime::currentTime()); });
    showTime(QTime::currentTime());
}

void ReaderStatusBar::showPrompt(const QString& prompt) {
    m_pPrompt->setText(prompt.isEmpty() ? kIdle : prompt);
}

void ReaderStatusBar::setBookName(const QString& name) {
    m_pName->setFullText(name);
}

void ReaderStatusBar::setProgress(const QString& text, int percent) {
    m_pPercent->setText(text);
    m_pBar->setValue(qBound(0, percent, 100));
}

void ReaderStatusBar::showTime(QTime now) {
    m_pClock->setText(now.toString(QStringLiteral("HH:mm:ss")));
}
