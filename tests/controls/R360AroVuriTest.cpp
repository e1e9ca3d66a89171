/*
 * Tests the tab strip by painting it to an image and by sending mouse events to its inner QTabBar.
 * The fixture fills it with seven named tabs, one empty page each, and shows it before a test body
 * runs, as visibility and layout are read from the shown widget. Rectangles come from the strip in
 * its own coordinates, which suit the picture directly but must be shifted for events sent to the
 * bar.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "shared/controls/R360AroVuri.h"

using velmora::controls::R360AroVuri;

namespace {

const QColor kBar(255, 200, 60);
const QColor kBorder(211, 211, 211);

class TabStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QStringList names = {QStringLiteral("首页"),     QStringLiteral("闹钟"),
                                   QStringLiteral("执行程序"), QStringLiteral("定时关机"),
                                   QStringLiteral("倒计时"),   QStringLiteral("计时器"),
                                   QStringLiteral("记事本")};
        tabs.resize(560, 300);
        tabs.SetItemSize(QSize(35, 35));
        // 560 / 8 - 1 is 69; seven tabs at this minimum take 483 of 560 pixels, which leaves bare
        // strip on the right for the background check.
        tabs.SetMinTabWidth(560 / 8 - 1);
        for (const QString& name : names) {
            pages.push_back(new QWidget);
            tabs.InsertItem(tabs.GetItemCount(), name, pages.back());
        }
        tabs.m_nItemCount = 7;
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }

    // The colour in the middle of a tab's bar.
    QColor barColour(const QImage& image, int tab) {
        const QRect item = tabs.GetItemRect(tab);
        // bottom() is the last row inside the rectangle, so this samples the row just above it.
        return image.pixelColor(item.center().x(), item.bottom() - 1);
    }

    QWidget* tabBar() { return tabs.findChild<QTabBar*>(); }

    R360AroVuri tabs;
    // Kept in tab order, so pages[i] belongs to tab i.
    std::vector<QWidget*> pages;
};

TEST_F(TabStripTest, PaintsTheSelectedTabsBarAndTheWhitePageArea) {
    tabs.SetCurSel(1);
    const QImage image = tabs.grab().toImage();
    EXPECT_EQ(barColour(image, 1), kBar);
    EXPECT_NE(barColour(image, 3), kBar);

    const QRect page = tabs.GetPageRect();
    EXPECT_EQ(image.pixelColor(page.center()), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2, page.center().y()), kBorder);
    EXPECT_EQ(image.pixelColor(tabs.width() - 1, page.center().y()), kBorder);
    // Right of the last tab, the strip keeps its background above the closing line.
    const QRect last = tabs.GetItemRect(6);
    EXPECT_EQ(image.pixelColor(last.right() + 10, last.top() + 4), QColor(227, 230, 235));
}

TEST_F(TabStripTest, TheTabUnderTheMouseGetsTheBarToo) {
    // The bar is a child of the strip, so taking away its position turns strip coordinates into
    // the bar's own, which the events expect.
    const QRect item = tabs.GetItemRect(3).translated(-tabBar()->pos());
    QTest::mouseMove(tabBar(), item.center() + QPoint(1, 0));  // arrive with a real move
    QTest::mouseMove(tabBar(), item.center());
    EXPECT_EQ(barColour(tabs.grab().toImage(), 3), kBar);
}

TEST_F(TabStripTest, ClickingATabSelectsItAndShowsOnlyItsPage) {
    QSignalSpy changes(&tabs, &R360AroVuri::selChange);
    const QRect item = tabs.GetItemRect(4).translated(-tabBar()->pos());
    QTest::mouseClick(tabBar(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(tabs.GetCurSel(), 4);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 4);
    for (int i = 0; i < int(pages.size()); ++i) {
        EXPECT_EQ(pages[i]->isVisible(), i == 4) << "page " << i;
        // Hidden pages must fill the page area too, not just the one on show.
        EXPECT_EQ(pages[i]->geometry(), tabs.GetPageRect());
    }
}

}  // namespace
