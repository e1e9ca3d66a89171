/*
 * Shows the time, the seconds and the date of the given clock in one line, black on white whatever
 * the skin. A timer calls Refresh() every second, which reads the clock anew instead of counting,
 * so a late tick still shows the right time. The timer runs on while the view is hidden, so the
 * line is current when it is shown again.
 */
#include "alarmdesk/ui/settings/ChimeClockView.h"

#include <QHBoxLayout>
#include <QLabel>

#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/ui/main/CStatusHdlg.h"
#include "shared/controls/SkinFonts.h"

namespace {
constexpr int kDatePixels = 12;
}

ChimeClockView::ChimeClockView(const Clock& clock, QWidget* parent)
    : QWidget(parent), m_clock(clock) {
    setObjectName(QStringLiteral("ChimeClockView"));
    // A plain child widget does not paint its own background; without this the white set below
    // would not show.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(6, 0, 6, 0);
    line->setAlignment(Qt::AlignTop | Qt::AlignLeft);  // the page has no top margin
    line->setSpacing(2);
    m_time = addLabel("zdtime", kTimePixels);
    m_seconds = addLabel("zdseconds", kSecondsPixels);
    line->addSpacing(6);
    m_date = addLabel("zddate", kDatePixels);
    line->addStretch(1);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ChimeClockView::Refresh);
    m_timer.start();
    // Fills the labels at once, as the first timeout comes a second later. The labels must exist
    // by now.
    Refresh();
}

// Appends to layout(), so the row layout has to be set on the widget before the first call, and
// the order of the calls is the order on screen.
QLabel* ChimeClockView::addLabel(const char* name, int pixelSize) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(velmora::controls::cjkSansFont(pixelSize));
    // The page cannot be selected or dragged.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Black on white, not the skin's label colour.
    label->setStyleSheet(QStringLiteral("QLabel { color: black; }"));
    layout()->addWidget(label);
    return label;
}

void ChimeClockView::Refresh() {
    // One reading serves all the labels. Separate readings around midnight could pair 23:59 with
    // the next day's date.
    const QDateTime now = m_clock.now();
    m_time->setText(now.time().toString(QStringLiteral("HH:mm")));
    m_seconds->setText(now.time().toString(QStringLiteral("ss")));
    m_date->setText(CStatusHdlg::dateText(now.date()) + QStringLiteral("  ") +
                    CStatusHdlg::weekText(now.date()));
}
