/*
 * Paints a tab strip and its page area, while a child SkinTabBar that draws nothing holds the
 * tabs, takes the input and knows the selection. The pages sit in a vector that runs parallel to
 * the bar's tab indexes, as guarded pointers, so a page deleted elsewhere reads as null. The bar's
 * signals drive the rest: a new selection swaps the pages, repaints and goes out as selChange, and
 * a change of hot tab or focus repaints.
 */
#include "shared/controls/R360AroVuri.h"

#include <QPainter>

#include "shared/controls/ControlResources.h"
#include "shared/controls/SkinFonts.h"
#include "shared/controls/SkinPalette.h"
#include "shared/controls/SkinTabBar.h"

namespace velmora::controls {

namespace {

const QColor kBar(255, 200, 60);
constexpr int kBarHeight = 5;
// The tabs sit this far from the control's top and left edges; a tab is drawn
// this much higher than its item rectangle.
constexpr QPoint kTabOrigin(2, 2);
constexpr int kTabLift = 2;

// Source rectangles in the skin picture.
constexpr QRect kNormalBody(2, 0, 11, 30);
// The body, columns 1 to 13 of the picture, is stretched to the tab's width. The edge columns 0
// and 14 are then drawn over it one pixel wide, so they don't stretch.
constexpr QRect kSelectedBody(1, 29, 13, 30);
constexpr QRect kSelectedLeft(0, 29, 1, 30);
constexpr QRect kSelectedRight(14, 29, 1, 30);

QFont captionFont() {
    QFont font = cjkSerifFont(12);
    font.setBold(true);
    return font;
}

}  // namespace

R360AroVuri::R360AroVuri(QWidget* parent)
    : QWidget(parent), m_font(captionFont()), m_tabBar(new SkinTabBar(this)) {
    ensureControlResources();
    // The dark skin names no picture; m_skin then stays null and paintEvent() fills the tabs with
    // flat colours.
    if (const QString picture = SkinPalette::skin().m_strTabBitmap; !picture.isEmpty()) {
        m_skin.load(picture);
    }
    // The bar measures captions with its own font, so it needs the one paintEvent() draws with, or
    // the tab widths would not fit the captions.
    m_tabBar->setFont(m_font);
    m_tabBar->move(kTabOrigin);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        showSelectedPage();
        update();
        emit selChange(index);
    });
    connect(m_tabBar, &SkinTabBar::hotTabChanged, this, qOverload<>(&QWidget::update));
}

R360AroVuri::~R360AroVuri() = default;

int R360AroVuri::InsertItem(int nItem, const QString& strText, QWidget* page) {
    // The returned index is where the tab really went: with three tabs, a request for 9 or -1
    // appends and gives 3. The page must go in at that index to keep m_pages in step with the bar.
    const int index = m_tabBar->insertTab(nItem, strText);
    m_pages.insert(m_pages.begin() + index, QPointer<QWidget>(page));
    if (page) {
        page->setParent(this);
    }
    layoutChildren();
    // Needed even though currentChanged calls it: the first tab is selected inside insertTab(),
    // before m_pages holds its page.
    showSelectedPage();
    update();
    return index;
}

int R360AroVuri::GetItemCount() const {
    return m_tabBar->count();
}

int R360AroVuri::GetCurSel() const {
    return m_tabBar->currentIndex();
}

void R360AroVuri::SetCurSel(int nItem) {
    m_tabBar->setCurrentIndex(nItem);
}

QString R360AroVuri::GetItemText(int nItem) const {
    return m_tabBar->tabText(nItem);
}

QRect R360AroVuri::GetItemRect(int nItem) const {
    const QRect rc = m_tabBar->tabRect(nItem);
    // The bar sits at kTabOrigin, so a tab at (0, 0) in the bar comes out at (2, 2) here.
    return rc.isValid() ? rc.translated(m_tabBar->pos()) : QRect();
}

QWidget* R360AroVuri::GetPage(int nItem) const {
    return nItem >= 0 && nItem < int(m_pages.size()) ? m_pages[nItem].data() : nullptr;
}

QRect R360AroVuri::GetPageRect() const {
    // A 35-pixel bar at y 2 has its bottom() at 36, so pages start at row 37. In a control 100
    // pixels wide they span columns 3 to 98, between the border lines in columns 2 and 99.
    const int top = m_tabBar->geometry().bottom() + 1;
    return QRect(QPoint(3, top), QPoint(width() - 2, height() - 1));
}

void R360AroVuri::SetItemSize(const QSize& size) {
    m_tabBar->setItemSize(size);
    layoutChildren();
}

void R360AroVuri::SetMinTabWidth(int width) {
    m_tabBar->setMinTabWidth(width);
    layoutChildren();
}

void R360AroVuri::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void R360AroVuri::layoutChildren() {
    m_tabBar->resize(std::max(0, width() - kTabOrigin.x()), m_tabBar->sizeHint().height());
    const QRect pageRect = GetPageRect();
    for (const QPointer<QWidget>& page : m_pages) {
        if (page) {
            page->setGeometry(pageRect);
        }
    }
}

void R360AroVuri::showSelectedPage() {
    // With no tab selected this is -1, which matches no page, so all of them are hidden.
    const int selected = GetCurSel();
    for (int i = 0; i < int(m_pages.size()); ++i) {
        if (m_pages[i]) {
            m_pages[i]->setVisible(i == selected);
        }
    }
}

void R360AroVuri::paintEvent(QPaintEvent* /*event*/) {
    const int n = GetItemCount();
    if (n == 0) {
        return;
    }
    const int l = 0;
    const int r = width();
    const int b = height();
    const int s = GetCurSel();
    const int hot = m_tabBar->hotTab();
    const SkinPalette& skin = SkinPalette::skin();

    QPainter painter(this);
    painter.fillRect(rect(), skin.m_clrStrip);
    painter.setPen(QPen(skin.m_clrStripLine, 1));
    painter.setFont(m_font);

    for (int i = n - 1; i >= 0; --i) {
        const QRect itemRect = GetItemRect(i);
        const QRect tab = itemRect.translated(0, -kTabLift);
        const int tabBottom = tab.top() + tab.height();  // first row below the tab
        const int tabRight = tab.left() + tab.width();
        painter.fillRect(tab, skin.m_clrStrip);

        if (i == n - 1) {
            // Drawn first: the line closing the strip and the page area.
            painter.setPen(QPen(skin.m_clrStripLine, 1));
            painter.drawLine(tabRight, tabBottom - 1, r - 1, tabBottom - 1);
            painter.drawLine(l + 2, tabBottom, l + 2, b - 1);
            painter.fillRect(QRect(QPoint(l + 3, tabBottom), QPoint(r - 1, b - 1)), skin.m_clrPage);
            painter.drawLine(r - 1, tabBottom, r - 1, b - 1);
        }

        if (m_skin.isNull()) {
            // A skin without a picture: the selected tab opens onto the page.
            painter.fillRect(tab, i == s ? skin.m_clrPage : skin.m_clrTab);
            painter.setPen(QPen(skin.m_clrStripLine, 1));
            // A one-pixel pen makes drawRect() cover one column and one row more than the
            // rectangle, hence the -1. The selected tab is not shortened, so its lower line falls
            // on row tabBottom, just below the tab.
            painter.drawRect(tab.adjusted(0, 0, -1, i == s ? 0 : -1));
        } else if (i == s) {
            painter.drawImage(tab, m_skin, kSelectedBody);
            painter.drawImage(QRect(tab.left(), tab.top(), 1, tab.height()), m_skin, kSelectedLeft);
            painter.drawImage(QRect(tabRight - 1, tab.top(), 1, tab.height()), m_skin,
                              kSelectedRight);
        } else {
            painter.drawImage(tab, m_skin, kNormalBody);
        }

        if (i == s || i == hot) {
            // The bar follows the item rectangle, not the lifted tab. With a 35-pixel item at y 2,
            // the tab covers rows 0 to 34 and the bar rows 32 to 36, so its last two rows lie on
            // the page area, which therefore has to be painted earlier.
            painter.fillRect(QRect(itemRect.left(), itemRect.top() + itemRect.height() - kBarHeight,
                                   itemRect.width(), kBarHeight),
                             kBar);
        }

        painter.save();
        // Keeps a wide caption off the neighbouring tabs; restore() lifts the clip again before
        // the next tab is drawn.
        painter.setClipRect(tab);
        painter.setPen(skin.m_clrTabCaption);
        painter.drawText(tab, Qt::AlignCenter | Qt::TextSingleLine, GetItemText(i));
        if (i == s && m_tabBar->hasFocus()) {
            // The keyboard is on the strip: arrows move between the tabs.
            painter.setPen(QPen(skin.m_clrTabCaption, 1, Qt::DotLine));
            painter.drawRect(tab.adjusted(2, 2, -3, -kBarHeight - 1));
        }
        painter.restore();
    }
}

}  // namespace velmora::controls
