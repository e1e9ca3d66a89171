/*
 * Drives a real, shown dialog with synthetic mouse events and judges it from outside: by the
 * pixels it paints, its position, its visibility and the palettes of widgets placed on it. The
 * mouse tests share a fixture that shows the dialog first, since hit areas and colours are read
 * from the live window. The palette test builds its own dialog and records some widgets' colours
 * before they join it, to tell what the skin changed from what it left alone.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <functional>

#include "shared/controls/CButtonEx.h"
#include "shared/controls/ClxDialog.h"
#include "shared/controls/PageDragForwarder.h"

using velmora::controls::CButtonEx;
using velmora::controls::ClxDialog;
using velmora::controls::PageDragForwarder;

namespace {

const QColor kCaption(125, 0, 125);
const QColor kHot(255, 75, 90);
const QColor kDown(125, 0, 0);

class SkinnedDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.setWindowTitle(QStringLiteral("系统设置"));
        dialog.resize(320, 200);
        dialog.move(100, 100);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // The colour of the close button, away from its glyph.
    QColor closeColour() {
        // Grabbing renders the dialog at once, so its state is seen without waiting for a repaint.
        // The rectangle is in logical pixels and the image in device pixels; the two agree at a
        // scale factor of 1.
        return dialog.grab().toImage().pixelColor(dialog.closeButtonRect().topLeft() +
                                                  QPoint(2, 2));
    }

    ClxDialog dialog;
};

TEST_F(SkinnedDialogTest, TheCloseButtonClosesTheDialog) {
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    const QPoint close = dialog.closeButtonRect().center();
    // A default QRect has its centre at (0, 0), since (0 + -1) / 2 is 0 in integers, so a null
    // point means that no button was laid out.
    ASSERT_FALSE(close.isNull());
    QTest::mouseMove(&dialog, close);
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, close);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 2000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(SkinnedDialogTest, TheCloseButtonShowsHotAndPressedAndCloseOnlyOnARelease) {
    const QPoint close = dialog.closeButtonRect().center();
    EXPECT_EQ(closeColour(), kCaption);
    EXPECT_EQ(dialog.grab().toImage().pixelColor(5, 15), kCaption);  // the band

    // Starts off the button, so that the next move is a real change of position onto it.
    QTest::mouseMove(&dialog, QPoint(10, 100));
    QTest::mouseMove(&dialog, close);
    EXPECT_EQ(closeColour(), kHot);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, close);
    EXPECT_EQ(closeColour(), kDown);

    // Pressed on the button but released elsewhere: nothing closes.
    const QPoint away(dialog.width() / 2, 100);
    QTest::mouseMove(&dialog, away);
    EXPECT_EQ(closeColour(), kCaption);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, away);
    // Gives a close that is deferred to the event loop time to happen before visibility is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(dialog.isVisible());
}

// Dragging any free spot moves the window: the dialog's own surface, a label
// on it, and a page that forwards its presses.
TEST_F(SkinnedDialogTest, DraggingAFreeSpotMovesTheWindow) {
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("整点报时："));
    auto* page = new QWidget;
    page->setMinimumHeight(60);
    PageDragForwarder::install(page);
    layout->addWidget(label);
    layout->addWidget(page);
    dialog.resize(320, 200);
    // The dialog is already shown, so the new layout has to be applied before points inside the
    // label and the page mean anything.
    QCoreApplication::processEvents();

    const std::pair<QWidget*, QPoint> spots[] = {
        {&dialog, QPoint(60, 12)},  // the caption band
        {label, QPoint(5, 5)},
        {page, QPoint(10, 10)},
    };
    for (const auto& [widget, spot] : spots) {
        // Read afresh in each round, as the window stays where the last drag left it: from (100,
        // 100) the first drag leads to (130, 120), where the second one starts.
        const QPoint before = dialog.pos();
        QTest::mousePress(widget, Qt::LeftButton, {}, spot);
        QTest::mouseMove(widget, spot + QPoint(30, 20));
        QTest::mouseRelease(widget, Qt::LeftButton, {}, spot + QPoint(30, 20));
        EXPECT_EQ(dialog.pos() - before, QPoint(30, 20)) << widget->metaObject()->className();
    }
}

TEST(SkinColoursTest, LabelsAreOrangeAndEditsMagentaOnASkinnedDialog) {
    ClxDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* readOnly = new QLineEdit;
    readOnly->setReadOnly(true);
    const QColor orange(168, 84, 0);
    const std::pair<QWidget*, QColor> cases[] = {
        {new QLabel(QStringLiteral("开机启动：")), orange},
        {new QCheckBox(QStringLiteral("开机自动启动")), orange},
        {new QRadioButton(QStringLiteral("整点报时")), orange},
        {new QGroupBox(QStringLiteral("记事本")), orange},
        {readOnly, orange},
        {new QLineEdit, QColor(176, 0, 176)},
        {new QPlainTextEdit, QColor(176, 0, 176)},
    };
    auto* dateTime = new QDateTimeEdit;
    // Taken while the widget has no parent, before the dialog's skin can reach it; likewise for
    // the browser and the button.
    const QColor fieldText = dateTime->palette().color(QPalette::Text);
    auto* browser = new QTextBrowser;
    const QColor pageText = browser->palette().color(QPalette::Text);
    auto* button = new CButtonEx(QStringLiteral("确定"));
    const QColor buttonText = button->palette().color(QPalette::ButtonText);
    for (const auto& [widget, colour] : cases) {
        layout->addWidget(widget);
    }
    layout->addWidget(button);
    layout->addWidget(dateTime);
    layout->addWidget(browser);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::white));
    for (const auto& [widget, colour] : cases) {
        // Widgets draw their text with different palette roles, so each one is asked for its own.
        EXPECT_EQ(widget->palette().color(widget->foregroundRole()), colour)
            << widget->metaObject()->className();
    }
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), buttonText);
    // The typing area of a date-time edit is itself a QLineEdit child, so it could be caught by
    // the colour meant for plain line edits.
    auto* field = dateTime->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->palette().color(QPalette::Text), fieldText);
    EXPECT_EQ(browser->palette().color(QPalette::Text), pageText);
}

}  // namespace
