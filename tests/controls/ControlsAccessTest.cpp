/*
 * Checks the painted controls through Qt's accessibility tree and key events, then holds the
 * results against the drawn rectangles, the emitted signals and the focus widget. A press made
 * through an accessible action is delivered later by the event loop, so those tests wait for its
 * effect, while the table of list keys is checked at once. The list tests share one fixture, which
 * records the clicked caption during the signal because the list no longer reports it afterwards.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/ClxDialog.h"
#include "shared/controls/R360AroVuri.h"
#include "support/Wait.h"

using velmora::controls::CListCtrlCn;
using velmora::controls::ClxDialog;
using velmora::controls::R360AroVuri;
using velmora::test::waitUntil;

// What screen readers and the keyboard reach of the painted controls.
namespace {

// Walks the direct children in order and returns the first whose accessible name matches, or null.
// A null child is skipped rather than ending the search.
QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child && child->text(QAccessible::Name) == name) {
            return child;
        }
    }
    return nullptr;
}

// A shown list: a name column and a column of buttons, beside a line edit
// that Tab reaches after the list.
class ListAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        // Made before the line edit because Qt's default tab order follows creation order, and a
        // later test tabs from the list to the edit.
        list = new CListCtrlCn(&window);
        after = new QLineEdit(&window);
        layout->addWidget(list);
        layout->addWidget(after);
        list->setAccessibleName(QStringLiteral("闹钟列表"));
        list->InsertColumn(0, QStringLiteral("任务名称"), Qt::AlignLeft, 100);
        list->InsertColumn(1, QStringLiteral("操作"), Qt::AlignHCenter, 120);
        // Each "|" separates two captions, so rows 0 and 1 get two buttons and row 2 gets one.
        const QStringList buttons = {QStringLiteral("修改|删除"), QStringLiteral("继续阅读|移除"),
                                     QStringLiteral("标为已读")};
        for (int row = 0; row < buttons.size(); ++row) {
            list->InsertItem(row, QStringLiteral("任务%1").arg(row + 1));
            list->SetItemText(row, 1, buttons[row]);
            list->SetCellType(row, 1, velmora::controls::kCellButtonList, Qt::red);
        }
        window.resize(400, 260);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        spy = std::make_unique<QSignalSpy>(list, &CListCtrlCn::rowClicked);
        // Each click reports the caption the receiver saw while handling it.
        QObject::connect(list, &CListCtrlCn::rowClicked, list,
                         [this] { seen.append(list->GetClickedButton().strText); });
    }

    QAccessibleInterface* table() { return QAccessible::queryAccessibleInterface(list); }

    // Owns the list and the edit as children. Declared before the spy, so it is destroyed after it
    // and the spy never watches a dead list.
    QWidget window;
    CListCtrlCn* list = nullptr;
    QLineEdit* after = nullptr;
    std::unique_ptr<QSignalSpy> spy;
    QStringList seen;
};

TEST_F(ListAccessTest, TheListIsANamedTableOfHeadersAndCellsWhoseButtonsAreLinks) {
    QAccessibleInterface* iface = table();
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("闹钟列表"));
    // Two columns, times one header row plus three item rows.
    ASSERT_EQ(iface->childCount(), 2 * 4);
    EXPECT_EQ(iface->child(1)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), QStringLiteral("操作"));

    QAccessibleTableInterface* grid = iface->tableInterface();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 3);
    QAccessibleInterface* name = grid->cellAt(2, 0);
    EXPECT_EQ(name->role(), QAccessible::Cell);
    EXPECT_EQ(name->text(QAccessible::Name), QStringLiteral("任务3"));
    EXPECT_EQ(name->childCount(), 0);
    // Children are numbered row by row with the headers first, so item row 2 is child row 3 and
    // its first cell has index 3 * 2 + 0 = 6. Asking by that index has to give back the very same
    // interface object.
    EXPECT_EQ(iface->indexOfChild(name), 3 * 2 + 0);
    EXPECT_EQ(iface->child(3 * 2 + 0), name);

    QAccessibleInterface* buttons = grid->cellAt(0, 1);
    ASSERT_EQ(buttons->childCount(), 2);
    QAccessibleInterface* modify = buttons->child(0);
    QAccessibleInterface* remove = buttons->child(1);
    EXPECT_EQ(modify->role(), QAccessible::Link);
    EXPECT_EQ(modify->text(QAccessible::Name), QStringLiteral("修改"));
    EXPECT_EQ(remove->text(QAccessible::Name), QStringLiteral("删除"));
    EXPECT_EQ(buttons->indexOfChild(remove), 1);
    ASSERT_NE(remove->actionInterface(), nullptr);
    EXPECT_EQ(remove->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});

    // Each link sits where its caption is drawn: the mouse there hits it.
    for (QAccessibleInterface* link : {modify, remove}) {
        const QPoint centre = list->viewport()->mapFromGlobal(link->rect().center());
        // One pixel aside first, so that the second move is a real one. No click is needed:
        // hovering is enough for GetClickedButton to name the caption under the mouse.
        QTest::mouseMove(list->viewport(), centre + QPoint(1, 0));
        QTest::mouseMove(list->viewport(), centre);
        EXPECT_EQ(list->GetClickedButton().strText, link->text(QAccessible::Name));
    }
    // Hit testing takes screen points and goes down one level at a time: the table answers with
    // the cell, and the cell with the link.
    EXPECT_EQ(iface->childAt(modify->rect().center().x(), modify->rect().center().y()), buttons);
    EXPECT_EQ(buttons->childAt(remove->rect().center().x(), remove->rect().center().y()), remove);
}

TEST_F(ListAccessTest, ALinksPressActsAsAClickOnItsCaptionOnceTheCallerHasReturned) {
    QAccessibleInterface* remove = table()->tableInterface()->cellAt(1, 1)->child(1);
    ASSERT_EQ(remove->text(QAccessible::Name), QStringLiteral("移除"));
    // The action only queues the click, so the count is still zero when it returns.
    remove->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(spy->count(), 0);  // posted
    ASSERT_TRUE(waitUntil([&] { return spy->count() == 1; }));
    EXPECT_EQ(spy->at(0).at(0).toInt(), 1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("移除")});
    EXPECT_EQ(list->GetSelectedItem(), 1);
    // Afterwards the list answers for the mouse again, not for the press.
    EXPECT_EQ(list->GetClickedButton().strText, QString());
}

TEST_F(ListAccessTest, CellsAreMadeAgainWhenRowsGoAndTheirNamesFollowTheText) {
    // Held across the text change to show that the name is read when asked for, not stored in the
    // interface.
    QAccessibleInterface* cell = table()->tableInterface()->cellAt(2, 0);
    list->SetItemText(2, 0, QStringLiteral("改名"));
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("改名"));
    // The held cell is not used from here on, since removing a row makes the cells anew. The rows
    // below move up, so the renamed row 2 is now found at row 1, and row 2 is out of range.
    list->DeleteItem(0);
    EXPECT_EQ(table()->tableInterface()->rowCount(), 2);
    EXPECT_EQ(table()->tableInterface()->cellAt(1, 0)->text(QAccessible::Name),
              QStringLiteral("改名"));
    EXPECT_EQ(table()->tableInterface()->cellAt(2, 0), nullptr);
}

// One key pressed on one row. The label ends up in the test's name, so it has to be unique and
// made of letters, digits or underscores.
struct KeyCase {
    const char* label;
    int row;
    Qt::Key key;
    const char16_t* caption;  // pressed, or null for nothing
    bool opensRow = false;    // the row is opened as by a double click
};

// Takes the parameter through WithParamInterface because ListAccessTest already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class ListKeyTest : public ListAccessTest, public ::testing::WithParamInterface<KeyCase> {};

// F2 presses a row's "修改" (a row without one is opened as by a double
// click), Delete its "删除" or "移除"; other keys press nothing.
TEST_P(ListKeyTest, AKeyOnTheCurrentRowPressesItsButton) {
    QSignalSpy opened(list, &QAbstractItemView::doubleClicked);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(GetParam().row, 0));
    QTest::keyClick(list, GetParam().key);
    EXPECT_EQ(opened.count(), GetParam().opensRow ? 1 : 0);
    if (GetParam().caption) {
        ASSERT_EQ(spy->count(), 1);
        EXPECT_EQ(spy->at(0).at(0).toInt(), GetParam().row);
        EXPECT_EQ(seen, QStringList{QString::fromUtf16(GetParam().caption)});
    } else {
        EXPECT_EQ(spy->count(), 0);
    }
}

// Rows point into the captions set up by the fixture: F2 on row 0 finds "修改" and clicks it, while
// row 1 holds "继续阅读|移除", so F2 opens that row and clicks nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, ListKeyTest,
    ::testing::Values(KeyCase{"F2Modifies", 0, Qt::Key_F2, u"修改"},
                      KeyCase{"DeleteDeletes", 0, Qt::Key_Delete, u"删除"},
                      KeyCase{"DeleteRemovesABook", 1, Qt::Key_Delete, u"移除"},
                      KeyCase{"F2WithoutModifyOpensTheRow", 1, Qt::Key_F2, nullptr, true},
                      KeyCase{"DeleteWithoutDeleteDoesNothing", 2, Qt::Key_Delete, nullptr},
                      KeyCase{"SpaceDoesNothing", 0, Qt::Key_Space, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ListAccessTest, TheMenuKeyListsTheRowsButtonsAndTabLeavesTheList) {
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    // Moves to row 1 first, so the menu has to list the buttons of the current row, "继续阅读" and
    // "移除", not those of row 0.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->GetSelectedItem(), 1);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = list->findChild<QMenu*>();
        return menu && menu->isVisible();
    }));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("移除"));
    menu->actions().at(1)->trigger();
    EXPECT_EQ(seen, QStringList{QStringLiteral("移除")});

    list->setFocus();
    // A single Tab must leave the list altogether instead of stepping to the next cell.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
}

// A skinned dialog with a line edit, and the main window's three caption buttons.
class ThreeButtonDialog final : public ClxDialog {
public:
    ThreeButtonDialog() {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
    }
    QLineEdit* edit;
    QList<int> clicked;

protected:
    // The base class has to run first, because it sets m_rcClose, from which the other two are
    // measured leftwards. With a close button at x = 290 and a width of 30, m_rcMin lands at 260
    // and m_rcMenu at 230.
    void LayoutCaptionButtons(int w, int h, int right, int bottom) override {
        ClxDialog::LayoutCaptionButtons(w, h, right, bottom);
        m_rcMin = m_rcClose.translated(-m_nButtonWidth, 0);
        m_rcMenu = m_rcMin.translated(-m_nButtonWidth, 0);
    }
    void OnCaptionButtonClicked(int index) override {
        // Recorded before the base class acts, so the index is kept whatever that does; the base
        // call is still needed for the close button to close the dialog.
        clicked.append(index);
        ClxDialog::OnCaptionButtonClicked(index);
    }
};

class CaptionButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.setWindowTitle(QStringLiteral("Velmora闹钟"));
        dialog.resize(320, 200);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    ThreeButtonDialog dialog;
};

TEST_F(CaptionButtonsTest, EachCaptionButtonIsANamedPushButtonOverItsDrawing) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&dialog);
    const struct {
        const char16_t* name;
        QRect drawn;
    } buttons[] = {{u"菜单", dialog.menuButtonRect()},
                   {u"最小化", dialog.minButtonRect()},
                   {u"关闭", dialog.closeButtonRect()}};
    for (const auto& button : buttons) {
        QAccessibleInterface* child = childNamed(iface, QString::fromUtf16(button.name));
        ASSERT_NE(child, nullptr) << QString::fromUtf16(button.name).toStdString();
        EXPECT_EQ(child->role(), QAccessible::Button);
        EXPECT_EQ(child->rect(),
                  QRect(dialog.mapToGlobal(button.drawn.topLeft()), button.drawn.size()));
    }
    childNamed(iface, QStringLiteral("最小化"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !dialog.clicked.isEmpty(); }));
    EXPECT_EQ(dialog.clicked, QList<int>{ClxDialog::kButtonMin});
}

TEST_F(CaptionButtonsTest, TabReachesTheButtonsAfterTheControlsAndSpacePressesThem) {
    dialog.edit->setFocus();
    QStringList order;
    // Four steps go once around: the three buttons, then back to the line edit, which has no
    // accessible name and so adds the empty string. Each key goes to the widget that has focus at
    // that moment, as focus moves with every step.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->accessibleName());
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("菜单"), QStringLiteral("最小化"),
                                  QStringLiteral("关闭"), QString()}));
    EXPECT_EQ(QApplication::focusWidget(), dialog.edit);
    // The mouse still reaches the dialog under the stand-ins.
    QTest::mouseMove(&dialog, dialog.closeButtonRect().center());
    // childAt passes over children that are transparent to the mouse, so null here shows that
    // nothing takes the event from the dialog.
    EXPECT_EQ(dialog.childAt(dialog.closeButtonRect().center()), nullptr);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("关闭"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.clicked, QList<int>{ClxDialog::kButtonClose});
}

TEST(TabStripAccessTest, TabsAreNamedAndTheArrowsMoveBetweenThemWithAVisibleFrame) {
    R360AroVuri strip;
    strip.resize(400, 200);
    strip.InsertItem(0, QStringLiteral("首页"), new QWidget);
    strip.InsertItem(1, QStringLiteral("闹钟"), new QWidget);
    strip.show();
    strip.activateWindow();
    // Waits for an active window, not just an exposed one, because keyboard focus is only given in
    // an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&strip));

    QWidget* bar = strip.findChild<QTabBar*>();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    ASSERT_EQ(iface->childCount(), 2 + 2);  // the tabs and the scroll buttons
    EXPECT_EQ(iface->child(1)->role(), QAccessible::PageTab);
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), QStringLiteral("闹钟"));

    bar->clearFocus();
    // The picture without focus is the baseline; any pixel that differs once the bar has focus
    // counts as a visible frame.
    const QImage unfocused = strip.grab().toImage();
    bar->setFocus();
    EXPECT_TRUE(bar->hasFocus());
    ASSERT_TRUE(waitUntil([&] { return strip.grab().toImage() != unfocused; }));
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(strip.GetCurSel(), 1);
}

}  // namespace
