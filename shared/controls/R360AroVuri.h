#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace velmora::controls {

class SkinTabBar;

// The alarm program's tab strip: flat light-grey tabs cut from a small skin
// picture, a white page area with thin grey side borders, an orange bar under
// the selected tab and the tab under the mouse, purple bold captions.
// Selecting behaves as in any tab bar, by mouse or by keys (the strip takes
// the focus with Tab; the arrows change the tab; a dotted frame marks the
// selected tab while it has the focus), and screen readers see its tabs. A tab may carry a page:
// the control then keeps the page in its page area and shows only the selected tab's page.
class R360AroVuri : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(R360AroVuri)

public:
    explicit R360AroVuri(QWidget* parent = nullptr);
    ~R360AroVuri() override;

    int InsertItem(int nItem, const QString& strText, QWidget* page = nullptr);
    int GetItemCount() const;
    int GetCurSel() const;
    void SetCurSel(int nItem);
    QString GetItemText(int nItem) const;
    // The tab's rectangle in this control's coordinates.
    QRect GetItemRect(int nItem) const;
    QWidget* GetPage(int nItem) const;
    // The area under the tabs where pages go, inside the grey borders.
    QRect GetPageRect() const;

    // Only the height counts: tabs are sized by their captions.
    void SetItemSize(const QSize& size);
    void SetMinTabWidth(int width);

    // Kept for the owner; painting asks the tab bar for the real count.
    int m_nItemCount = 8;
    const int m_nSkinHeight = 30;

signals:
    // The selected tab changed (also when the owner selects one).
    void selChange(int nItem);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();
    void showSelectedPage();

    QFont m_font;
    QImage m_skin;
    SkinTabBar* m_tabBar;
    std::vector<QPointer<QWidget>> m_pages;
};

}  // namespace velmora::controls
