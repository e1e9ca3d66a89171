#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "shared/controls/SkinPalette.h"
#include "support/DarkDesktop.h"
#include "support/Wait.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/frame/ApplicationLook.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/view/CVelReaderView.h"

using velmora::controls::SkinPalette;

namespace {

// The frame under the desktop's palette and font as a test sets them; both
// are given back afterwards.
class ReaderLooksTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_frame.reset();
        QApplication::setFont(m_font);
        QApplication::setPalette(m_palette);
        ApplicationLook::apply(ApplicationLook::kDefault);
    }

    void startFrame() {
        ASSERT_TRUE(m_dir.isValid());
        CMainFrame::Options options;
        options.rackPath = m_dir.filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = m_dir.filePath(QStringLiteral("profile.ini"));
        options.versionCheck = false;
        options.hotKey = false;
        m_frame = std::make_unique<CMainFrame>(options);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        QCoreApplication::processEvents();
    }

    // Sets the program's font and waits until the bar's buttons have it
    // (fonts reach them through posted events) and the bar has settled.
    void setFont(const QFont& font) {
        QApplication::setFont(font);
        QToolBar* bar = m_frame->standardBar();
        const QWidget* button = bar->widgetForAction(bar->actions().constLast());
        ASSERT_TRUE(velmora::test::waitUntil([&] { return button->font() == font; }));
        // The bar's answer and the new layout are posted in turn.
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The commands whose buttons are not wholly on the bar.
    QStringList hiddenCommands() const {
        QToolBar* bar = m_frame->standardBar();
        QStringList hidden;
        for (QAction* command : bar->actions()) {
            if (command->isSeparator()) {
                continue;
            }
            const QWidget* button = bar->widgetForAction(command);
            if (!button || !button->isVisible() || !bar->rect().contains(button->geometry())) {
                hidden += command->iconText();
            }
        }
        return hidden;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> m_frame;
    const QFont m_font = QApplication::font();
    const QPalette m_palette = QApplication::palette();
};

TEST_F(ReaderLooksTest, ADarkDesktopDarkensTheFrameButNotTheReadingPage) {
    QApplication::setPalette(velmora::test::darkDesktopPalette());
    startFrame();  // with the default look, a light one
    EXPECT_EQ(m_frame->palette().color(QPalette::Window), QColor(45, 45, 45));
    EXPECT_EQ(m_frame->standardBar()->palette().color(QPalette::Window), QColor(45, 45, 45));
    EXPECT_TRUE(SkinPalette::skin().m_bDark);
    const QBrush rack = m_frame->bookrack()->palette().brush(QPalette::Window);
    EXPECT_EQ(rack.style(), Qt::SolidPattern);
    EXPECT_EQ(rack.color(), QColor(45, 45, 45));
    EXPECT_EQ(m_frame->readingView()->palette().color(QPalette::Base), QColor(239, 250, 254));

    // On a light desktop the look keeps its own colours and the rack its paper.
    m_frame.reset();
    QApplication::setPalette(m_palette);
    startFrame();
    EXPECT_FALSE(SkinPalette::isDark(m_frame->palette()));
    EXPECT_FALSE(SkinPalette::skin().m_bDark);
    EXPECT_EQ(m_frame->bookrack()->palette().brush(QPalette::Window).style(), Qt::TexturePattern);
}

TEST_F(ReaderLooksTest, EveryCommandStaysOnTheToolbarUnderALargerFont) {
    startFrame();
    m_frame->resize(1000, 700);  // the window's first size
    const std::pair<double, bool> cases[] = {{1.0, true}, {1.5, true}, {2.0, false}};
    for (const auto& [scale, texts] : cases) {
        QFont font = m_font;
        font.setPointSizeF(m_font.pointSizeF() * scale);
        setFont(font);
        EXPECT_EQ(hiddenCommands(), QStringList()) << scale;
        const auto* more = m_frame->standardBar()->findChild<QToolButton*>(
            QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!more || !more->isVisible()) << scale;
        EXPECT_EQ(m_frame->standardBar()->toolButtonStyle() != Qt::ToolButtonIconOnly, texts)
            << scale;
    }
    // Room again: the texts come back beside the icons.
    m_frame->resize(1400, 700);
    setFont(m_font);
    EXPECT_EQ(hiddenCommands(), QStringList());
    EXPECT_EQ(m_frame->standardBar()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

}  // namespace
