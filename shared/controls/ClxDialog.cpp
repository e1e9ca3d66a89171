/*
 * Draws a frameless dialog's caption band, title and buttons, and turns mouse and keyboard input
 * on them into closing, dragging or a subclass's own action. The button rectangles are the shared
 * state: LayoutCaptionButtons fills them from the window width, and painting, hit-testing and the
 * focusable key buttons read them, so layout has to come first. Mouse events set an active button
 * and its state, which the next paint draws over the normal look. A mouse click reaches
 * OnCaptionButtonClicked directly from the release, a keyboard press through a queued signal.
 */
#include "shared/controls/ClxDialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "shared/controls/CaptionKeyButton.h"
#include "shared/controls/HeldKeyFilter.h"

#include "shared/controls/SkinColours.h"
#include "shared/controls/SkinFonts.h"
#include "shared/controls/SkinPalette.h"

namespace velmora::controls {

namespace {

// Frame metrics the caption layout is given; the window has no real frame, so
// these are the classic desktop values.
constexpr int kFrameWidth = 4;
constexpr int kFrameHeight = 4;
constexpr int kCaptionButtonHeight = 18;

constexpr QPoint kTitleOrigin(20, 5);
constexpr int kTitleFontHeight = 19;
const QColor kBorderColour(128, 128, 128);

}  // namespace

ClxDialog::ClxDialog(QWidget* parent, Qt::WindowFlags extraFlags) : QDialog(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | extraFlags);
    // Without tracking, Qt sends moves only while a mouse button is held, and the hot colour would
    // not follow the mouse.
    setMouseTracking(true);
    // A held Esc or Enter neither closes nor confirms a dialog as it opens.
    HeldKeyFilter::install();
    applySkinColours(this);
    // One pixel at the sides and bottom leaves room for the frame paintEvent draws; the top margin
    // covers the dotted row plus the band.
    setContentsMargins(1, m_nCaptionHeight + 1, 1, 1);

    const std::array<QString, 3> names = {QStringLiteral("关闭"), QStringLiteral("最小化"),
                                          QStringLiteral("菜单")};
    for (int index : {kButtonClose, kButtonMin, kButtonMenu}) {
        auto* button = new CaptionKeyButton(names[index], this);
        // Stays hidden until placeKeyButtons finds a non-empty rectangle for it, so Tab cannot
        // reach a button that is not laid out.
        button->hide();
        // Posted, as a mouse click's is: what a button does may open a menu or
        // a dialog, and a screen reader's press must return first.
        connect(
            button, &QAbstractButton::clicked, this,
            [this, index] { OnCaptionButtonClicked(index); }, Qt::QueuedConnection);
        m_keyButtons[index] = button;
    }
}

// The array holds plain pointers; the key buttons are children of the dialog, and QObject deletes
// them.
ClxDialog::~ClxDialog() = default;

void ClxDialog::setCaptionHeight(int height) {
    m_nCaptionHeight = height;
    setContentsMargins(1, m_nCaptionHeight + 1, 1, 1);
    layoutButtons();
    placeKeyButtons();
    update();
}

void ClxDialog::DrawCaptionButtons(QPainter& dc, int nIndex, int nState) {
    if (nIndex < 0) {
        DrawCaptionButton(dc, kButtonClose, kStateNormal);
    } else {
        DrawCaptionButton(dc, nIndex, nState);
    }
}

// Only the right edge and the members count here. QRect takes inclusive corners: with a window 400
// wide, nRight is 396, so the button spans x 371 to 395 (25 pixels) and, at caption height 30, y 1
// to 19. A caption height of 11 or less leaves the rectangle empty, which hides the button.
void ClxDialog::LayoutCaptionButtons(int /*nFrameWidth*/, int /*nFrameHeight*/, int nRight,
                                     int /*nCaptionBottom*/) {
    m_rcClose =
        QRect(QPoint(nRight - m_nButtonWidth, 1), QPoint(nRight - 1, m_nCaptionHeight - 11));
}

void ClxDialog::OnCaptionButtonClicked(int nIndex) {
    if (nIndex == kButtonClose) {
        // Posted, so the close runs after the mouse handling has finished.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void ClxDialog::DrawCaptionButton(QPainter& dc, int nIndex, int nState) const {
    const QRect rc = buttonRect(nIndex);
    if (rc.isEmpty()) {
        return;
    }
    const SkinPalette& skin = SkinPalette::skin();
    const QColor fill = nState == kStatePressed ? skin.m_clrCaptionDown
                        : nState == kStateHot   ? skin.m_clrCaptionHot
                                                : skin.m_clrCaption;
    // Pen, brush and antialiasing change below; save and restore keep them from leaking into the
    // caller's later drawing.
    dc.save();
    dc.fillRect(rc, fill);
    // Centre with integer halving, as the glyph offsets are counted from it.
    const int cx = (rc.left() + rc.left() + rc.width()) / 2;
    // With top 1 and height 19 this is 21 / 2 = 10.
    const int cy = (rc.top() + rc.top() + rc.height()) / 2;
    const QColor glyph = skin.m_clrCaptionText;
    dc.setPen(QPen(glyph, 2, Qt::SolidLine, Qt::FlatCap));
    switch (nIndex) {
        case kButtonClose:
            dc.setRenderHint(QPainter::Antialiasing);
            dc.drawLine(cx - 3, cy - 3, cx + 3, cy + 3);
            dc.drawLine(cx + 3, cy - 3, cx - 3, cy + 3);
            break;
        case kButtonMin:
            dc.drawLine(cx - 3, cy, cx + 3, cy);
            break;
        case kButtonMenu:
            dc.drawLine(cx - 4, cy - 2, cx + 4, cy - 2);
            dc.setPen(QPen(glyph, 1));
            dc.setBrush(glyph);
            dc.drawPolygon(
                QPolygon({QPoint(cx - 4, cy + 1), QPoint(cx + 4, cy + 1), QPoint(cx, cy + 5)}));
            break;
        default:
            break;
    }
    dc.restore();
}

QRect ClxDialog::buttonRect(int nIndex) const {
    switch (nIndex) {
        case kButtonClose:
            return m_rcClose;
        case kButtonMin:
            return m_rcMin;
        case kButtonMenu:
            return m_rcMenu;
        default:
            return {};
    }
}

// Where rectangles overlap, the first in this order wins. -1 means no button, which
// mousePressEvent takes as the start of a drag.
int ClxDialog::buttonAt(const QPoint& pos) const {
    for (int index : {kButtonClose, kButtonMin, kButtonMenu}) {
        if (buttonRect(index).contains(pos)) {
            return index;
        }
    }
    return -1;
}

void ClxDialog::paintEvent(QPaintEvent* event) {
    const SkinPalette& skin = SkinPalette::skin();
    QPainter painter(this);
    painter.fillRect(event->rect(), skin.m_brBackground);

    // Caption band: a dotted highlight line on the top row, the band below it.
    const int width = this->width() + kFrameWidth;
    QPen dotted(palette().color(QPalette::Highlight), 2, Qt::DotLine);
    painter.setPen(dotted);
    painter.drawLine(0, 0, width, 0);
    painter.fillRect(QRect(0, 1, width, m_nCaptionHeight), skin.m_clrCaption);

    painter.setFont(cjkSansFont(kTitleFontHeight));
    painter.setPen(skin.m_clrCaptionText);
    // drawText takes the baseline, so adding the ascent makes kTitleOrigin the top left of the
    // text.
    painter.drawText(kTitleOrigin + QPoint(0, painter.fontMetrics().ascent()), windowTitle());

    // Renews the rectangles only; the key buttons follow in setCaptionHeight, resizeEvent and
    // showEvent.
    layoutButtons();
    DrawCaptionButtons(painter, -1, kStateNormal);
    // Drawn second, so that the hot or pressed look covers the normal one just painted.
    if (m_nActiveButton >= 0) {
        DrawCaptionButtons(painter, m_nActiveButton, m_nActiveState);
    }

    // A thin frame so that the window stands out from what is behind it.
    painter.setPen(kBorderColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ClxDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutButtons();
    placeKeyButtons();
}

void ClxDialog::showEvent(QShowEvent* event) {
    layoutButtons();
    placeKeyButtons();
    if (!m_bKeyOrderSet) {
        // The subclass has made its controls by now: the caption buttons come
        // after them in the Tab order, left to right as they are drawn.
        m_bKeyOrderSet = true;
        QWidget* last = nullptr;  // the last control that takes the focus
        // The focus chain is a ring, so the walk ends on coming back to the dialog. The key
        // buttons are skipped because one of them must not become its own predecessor.
        for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
            if (w->focusPolicy() != Qt::NoFocus &&
                std::find(m_keyButtons.begin(), m_keyButtons.end(), w) == m_keyButtons.end()) {
                last = w;
            }
        }
        for (int index : {kButtonMenu, kButtonMin, kButtonClose}) {
            // With no other focusable control, the menu button merely starts the chain and the
            // other two still follow it.
            if (last) {
                QWidget::setTabOrder(last, m_keyButtons[index]);
            }
            last = m_keyButtons[index];
        }
    }
    QDialog::showEvent(event);
}

void ClxDialog::placeKeyButtons() {
    for (int index : {kButtonClose, kButtonMin, kButtonMenu}) {
        const QRect rc = buttonRect(index);
        m_keyButtons[index]->setGeometry(rc);
        m_keyButtons[index]->setVisible(!rc.isEmpty());
        // Keeps the focus frame above sibling widgets; clicks still reach the dialog.
        m_keyButtons[index]->raise();
    }
}

void ClxDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The band shows the title, and its dotted line uses the palette's highlight, which can differ
    // between an active and an inactive window.
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ActivationChange) {
        update(0, 0, width(), m_nCaptionHeight + 1);
    }
}

void ClxDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    const int button = buttonAt(event->position().toPoint());
    if (button >= 0) {
        m_bPressed = true;
        m_nPressedButton = button;
        setActiveButton(button, kStatePressed);
    } else {
        m_dragger.press(this, event->globalPosition());
    }
    event->accept();
}

void ClxDialog::mouseMoveEvent(QMouseEvent* event) {
    // While the dragger reports a move as its own, the buttons get no hover look.
    if (m_dragger.move(event->globalPosition())) {
        return;
    }
    const int button = buttonAt(event->position().toPoint());
    if (button >= 0) {
        setActiveButton(button, m_bPressed ? kStatePressed : kStateHot);
    } else {
        setActiveButton(-1, kStateNormal);
    }
    QDialog::mouseMoveEvent(event);
}

void ClxDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    m_dragger.release();
    const int button = buttonAt(event->position().toPoint());
    // Worked out before the press is cleared below. Pressing one button and releasing over
    // another, or off the buttons, does nothing.
    const bool clicked = m_bPressed && button >= 0 && button == m_nPressedButton;
    m_bPressed = false;
    m_nPressedButton = -1;
    setActiveButton(button, button >= 0 ? kStateHot : kStateNormal);
    event->accept();
    // Comes last because the handler may open a menu or a dialog; by then the press and the drag
    // are already ended.
    if (clicked) {
        OnCaptionButtonClicked(button);
    }
}

void ClxDialog::leaveEvent(QEvent* event) {
    setActiveButton(-1, kStateNormal);
    QDialog::leaveEvent(event);
}

void ClxDialog::layoutButtons() {
    LayoutCaptionButtons(kFrameWidth, kFrameHeight, width() - kFrameWidth,
                         kCaptionButtonHeight + kFrameHeight);
}

// The early return spares a repaint on each mouse move within the same button. No active button
// always goes with kStateNormal.
void ClxDialog::setActiveButton(int nIndex, int nState) {
    if (nIndex == m_nActiveButton && nState == m_nActiveState) {
        return;
    }
    m_nActiveButton = nIndex;
    m_nActiveState = nIndex >= 0 ? nState : kStateNormal;
    // Row 0 plus the band: 31 rows at caption height 30.
    update(0, 0, width(), m_nCaptionHeight + 1);
}

}  // namespace velmora::controls
