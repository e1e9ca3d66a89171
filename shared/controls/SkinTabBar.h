#pragma once

#include <QSize>
#include <QTabBar>

namespace velmora::controls {

// The tab bar inside R360AroVuri. It keeps the standard tab behaviour (clicks,
// keys, item rectangles) but draws nothing: its owner paints the whole strip.
// Tabs are as high as the item size and as wide as their caption plus padding,
// never narrower than the minimum tab width.
class SkinTabBar final : public QTabBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinTabBar)

public:
    explicit SkinTabBar(QWidget* parent = nullptr);

    void setItemSize(const QSize& size);
    void setMinTabWidth(int width);
    // The tab under the mouse, or -1.
    int hotTab() const { return m_nHotTab; }

signals:
    void hotTabChanged();

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The owner draws the focus frame: it repaints when the focus comes or goes.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setHotTab(int index);

    QSize m_itemSize{35, 35};
    int m_nMinTabWidth = 0;
    int m_nHotTab = -1;
};

}  // namespace velmora::controls
