#pragma once

#include <QDialog>
#include <QRect>
#include <array>

#include "shared/controls/WindowDragger.h"

class QPainter;

namespace velmora::controls {

class CaptionKeyButton;

// The alarm program's dialog without a system frame: a purple caption band
// with the window title and flat caption buttons, a white background, the
// skin's label colours, and a window that moves when any free spot is dragged.
// The base lays out and draws the close button; a subclass with more caption
// buttons overrides LayoutCaptionButtons, DrawCaptionButtons and
// OnCaptionButtonClicked. Children laid out by a layout start below the band.
// Each shown caption button can also be reached with Tab, after the dialog's
// own controls, and pressed with Space; screen readers see it by name
// ("关闭", "最小化", "菜单").
class ClxDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClxDialog)

public:
    enum CaptionButton { kButtonClose = 0, kButtonMin = 1, kButtonMenu = 2 };
    enum ButtonState { kStateNormal = 0, kStateHot = 1, kStatePressed = 2 };

    // `extraFlags` are added to the frameless dialog's window flags before any
    // child exists (cheaper than changing them afterwards).
    explicit ClxDialog(QWidget* parent = nullptr, Qt::WindowFlags extraFlags = {});
    ~ClxDialog() override;

    int captionHeight() const { return m_nCaptionHeight; }
    void setCaptionHeight(int height);

    // Caption button rectangles in the dialog's coordinates (empty: none).
    QRect closeButtonRect() const { return m_rcClose; }
    QRect minButtonRect() const { return m_rcMin; }
    QRect menuButtonRect() const { return m_rcMenu; }

protected:
    // nIndex -1: all buttons in the normal state; otherwise button nIndex in nState.
    virtual void DrawCaptionButtons(QPainter& dc, int nIndex, int nState);
    // Places the buttons from the right edge of the band.
    virtual void LayoutCaptionButtons(int nFrameWidth, int nFrameHeight, int nRight,
                                      int nCaptionBottom);
    // A caption button was pressed and released; the base closes on kButtonClose.
    virtual void OnCaptionButtonClicked(int nIndex);
    // Draws one caption button: the state's colour and the button's white glyph.
    void DrawCaptionButton(QPainter& dc, int nIndex, int nState) const;
    QRect buttonRect(int nIndex) const;
    int buttonAt(const QPoint& pos) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

    int m_nCaptionHeight = 30;
    int m_nButtonWidth = 25;
    QRect m_rcClose;
    QRect m_rcMin;
    QRect m_rcMenu;
    bool m_bPressed = false;

private:
    void layoutButtons();
    // Puts the keyboard's stand-ins over the buttons laid out now.
    void placeKeyButtons();
    void setActiveButton(int nIndex, int nState);

    int m_nActiveButton = -1;
    int m_nActiveState = kStateNormal;
    int m_nPressedButton = -1;
    WindowDragger m_dragger;
    std::array<CaptionKeyButton*, 3> m_keyButtons{};  // by CaptionButton
    bool m_bKeyOrderSet = false;
};

}  // namespace velmora::controls
