/*
 * Checks the colours of the two skins in three stages: the contrast arithmetic alone, then the
 * skins' text and background pairs, then widgets painted under a chosen skin. The table tests
 * build pairs of text and background and hold each one to kTextContrast. The widget tests share
 * the application's palette and the chosen skin, which are process-wide, so their fixture puts
 * both back after each test. In them the desktop palette has to be set before the skin is chosen,
 * and the widgets are made after both.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/ClxDialog.h"
#include "shared/controls/ColourContrast.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/controls/SkinPalette.h"
#include "support/DarkDesktop.h"

using velmora::controls::CListCtrlCn;
using velmora::controls::ClxDialog;
using velmora::controls::contrastRatio;
using velmora::controls::kTextContrast;
using velmora::controls::legibleOn;
using velmora::controls::R360AroVuri;
using velmora::controls::SkinChoice;
using velmora::controls::SkinPalette;

namespace {

// The ratio is (lighter luminance + 0.05) / (darker luminance + 0.05). Black on white gives 1.05 /
// 0.05 = 21, the largest value possible, and a colour on itself gives 1, the smallest.
TEST(ColourContrastTest, RatiosAsTheGuidelinesCountThem) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    // The classic skin's magenta and orange are too faint on white.
    EXPECT_NEAR(contrastRatio(QColor(255, 0, 255), Qt::white), 3.14, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(200, 100, 0), Qt::white), 3.98, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(255, 0, 0), Qt::white), 4.00, 0.01);
}

// A passing colour must come back unchanged, so legibleOn can be applied to any colour without
// shifting those that already pass.
TEST(ColourContrastTest, LegibleOnKeepsAColourThatPassesAndMendsOneThatDoesNot) {
    EXPECT_EQ(legibleOn(QColor(0, 0, 0), Qt::white), QColor(0, 0, 0));
    EXPECT_EQ(legibleOn(QColor(125, 0, 125), Qt::white), QColor(125, 0, 125));
    // The cases need mending in both directions: red on white can only gain contrast by getting
    // darker, while black on the dark grey has to get lighter.
    const std::pair<QColor, QColor> faint[] = {
        {QColor(255, 0, 0), Qt::white},
        {QColor(25, 128, 255), QColor(252, 245, 143)},
        {QColor(0, 0, 0), QColor(36, 36, 40)},
        {QColor(255, 0, 0), QColor(86, 78, 30)},
    };
    for (const auto& [text, background] : faint) {
        const QColor mended = legibleOn(text, background);
        EXPECT_GE(contrastRatio(mended, background), kTextContrast) << text.name().toStdString();
        // This shows that the input really was too faint. A colour that passed already would
        // satisfy the contrast check without testing any mending.
        EXPECT_NE(mended, text);
    }
}

// One combination to measure; the label in what serves only to name the pair in a failure message.
struct Pair {
    const char* what;
    QColor text;
    QColor background;
};

// Takes the standard controls' palette besides the skin, because labels, edits and warnings are
// also measured on the Window and Base colours of that palette. The result holds 12 fixed pairs
// and 15 list pairs, five cell colours on three row colours.
std::vector<Pair> textPairs(const SkinPalette& skin, const QPalette& controls) {
    const QColor back = skin.m_brBackground.color();
    const QColor base = controls.color(QPalette::Base);
    std::vector<Pair> pairs = {
        {"label", skin.m_clrLabel, back},
        {"label on a control", skin.m_clrLabel, controls.color(QPalette::Window)},
        {"status band", skin.m_clrLabel, skin.m_clrStatusBack},
        {"edit", skin.m_clrEdit, base},
        {"edit on the dialog", skin.m_clrEdit, back},
        {"warning", skin.m_clrWarning, back},
        {"warning in a field", skin.m_clrWarning, base},
        {"title", skin.m_clrCaptionText, skin.m_clrCaption},
        {"tab caption on the strip", skin.m_clrTabCaption, skin.m_clrStrip},
        {"tab caption on a tab", skin.m_clrTabCaption, skin.m_clrTab},
        {"tab caption on the page", skin.m_clrTabCaption, skin.m_clrPage},
        {"header", skin.m_clrHeaderText, skin.m_clrHeaderBack},
    };
    // What the programs give list cells: plain, action and warning red, the
    // "read" blue, the label orange; on every row colour.
    const QColor cells[] = {skin.m_clrListText, QColor(0, 0, 0), QColor(255, 0, 0),
                            QColor(25, 128, 255), QColor(200, 100, 0)};
    for (const QColor& row : {skin.m_clrListBack, skin.m_clrSelRow, skin.m_clrHotRow}) {
        for (const QColor& cell : cells) {
            // List colours are measured after legibleOn has adapted them to the row, so the raw
            // cell colour may be too faint. Red on a white row, for example, has only 4.00 before
            // mending.
            pairs.push_back({"list cell", legibleOn(cell, row), row});
        }
    }
    return pairs;
}

// The standard controls' palette the dark skin brings along.
std::vector<Pair> controlPairs(const QPalette& controls) {
    const QColor base = controls.color(QPalette::Base);
    return {
        {"standard text", controls.color(QPalette::Text), base},
        {"standard label", controls.color(QPalette::WindowText), controls.color(QPalette::Window)},
        {"button", controls.color(QPalette::ButtonText), controls.color(QPalette::Button)},
        {"selection", controls.color(QPalette::HighlightedText),
         controls.color(QPalette::Highlight)},
    };
}

TEST(SkinPaletteTest, EveryTextStandsOutInBothSkins) {
    // Each skin is paired with the control palette it is measured against: the style's standard
    // one for light, the skin's own for dark.
    const std::pair<const char*, std::pair<const SkinPalette*, QPalette>> skins[] = {
        {"light", {&SkinPalette::light(), QApplication::style()->standardPalette()}},
        {"dark", {&SkinPalette::dark(), SkinPalette::darkControls()}},
    };
    for (const auto& [name, skin] : skins) {
        for (const Pair& pair : textPairs(*skin.first, skin.second)) {
            EXPECT_GE(contrastRatio(pair.text, pair.background), kTextContrast)
                << name << ": " << pair.what << ' ' << pair.text.name().toStdString() << " on "
                << pair.background.name().toStdString();
        }
    }
    // Only the dark skin supplies a control palette of its own here; the light one is paired with
    // the style's palette, whose own pairs are not measured.
    for (const Pair& pair : controlPairs(SkinPalette::darkControls())) {
        EXPECT_GE(contrastRatio(pair.text, pair.background), kTextContrast) << pair.what;
    }
}

TEST(SkinPaletteTest, TheLightSkinKeepsTheClassicColoursThatPass) {
    const SkinPalette& light = SkinPalette::light();
    EXPECT_FALSE(light.m_bDark);
    EXPECT_EQ(light.m_brBackground.color(), QColor(255, 255, 255));
    EXPECT_EQ(light.m_clrCaption, QColor(125, 0, 125));
    EXPECT_EQ(light.m_clrCaptionHot, QColor(255, 75, 90));
    EXPECT_EQ(light.m_clrCaptionDown, QColor(125, 0, 0));
    EXPECT_EQ(light.m_clrSelRow, QColor(252, 245, 143));
    EXPECT_EQ(light.m_clrHotRow, QColor(252, 240, 193));
    EXPECT_EQ(light.m_clrStrip, QColor(227, 230, 235));
    EXPECT_TRUE(SkinPalette::dark().m_bDark);
}

// The desktop's palette is set before the skin is chosen, as at a start.
class DesktopPaletteTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that stops early does not leave its palette
    // and skin to the next one. The order is that of startOn: palette first, then the choice.
    void TearDown() override {
        QApplication::setPalette(m_original);
        SkinPalette::choose(SkinChoice::Automatic);
    }

    void startOn(const QPalette& desktop, SkinChoice choice) {
        QApplication::setPalette(desktop);
        SkinPalette::choose(choice);
    }

    // Read when the fixture is constructed, which is before the test body calls startOn. Each test
    // has its own fixture object.
    const QPalette m_original = QApplication::palette();
};

// Renders the widget into an image with grab(), so it need not be shown on the screen first.
QColor centreOf(QWidget& widget) {
    return widget.grab().toImage().pixelColor(widget.rect().center());
}

TEST_F(DesktopPaletteTest, ADarkDesktopGivesTheDarkSkinToEverySkinnedPart) {
    startOn(velmora::test::darkDesktopPalette(), SkinChoice::Automatic);
    // The checks below compare with the dark skin's colours and mean nothing if another skin was
    // chosen, so the test stops here.
    ASSERT_TRUE(SkinPalette::skin().m_bDark);
    const QColor back = SkinPalette::dark().m_brBackground.color();
    // The desktop's own palette stays for the standard controls.
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(30, 30, 30));

    ClxDialog dialog;
    dialog.resize(300, 200);
    dialog.setContentsMargins(1, 200, 1, 1);  // nothing over the centre
    EXPECT_EQ(centreOf(dialog), back);

    R360AroVuri tabs;
    tabs.resize(300, 200);
    tabs.InsertItem(0, QStringLiteral("首页"), nullptr);
    tabs.SetItemSize(QSize(60, 30));
    const QImage strip = tabs.grab().toImage();
    EXPECT_EQ(strip.pixelColor(tabs.GetPageRect().center()), SkinPalette::dark().m_clrPage);

    CListCtrlCn list;
    list.resize(300, 200);
    list.InsertColumn(0, QStringLiteral("名称"), Qt::AlignLeft, 100);
    list.InsertItem(0, QStringLiteral("起床"));
    const QImage rows = list.viewport()->grab().toImage();
    // The only column is 100 pixels wide and there is a single row, so a point five pixels in from
    // the bottom right corner shows the list's background and no cell.
    EXPECT_EQ(rows.pixelColor(rows.width() - 5, rows.height() - 5),
              SkinPalette::dark().m_clrListBack);
    // The item was inserted without a colour, so this is the default text colour a new cell
    // receives.
    EXPECT_EQ(list.GetCell(0, 0)->clrText, SkinPalette::dark().m_clrListText);
}

TEST_F(DesktopPaletteTest, TheSettingOverridesTheDesktopAndBringsMatchingControls) {
    startOn(velmora::test::darkDesktopPalette(), SkinChoice::Light);
    EXPECT_FALSE(SkinPalette::skin().m_bDark);
    // A forced skin has to change the application's palette too, or standard controls would stay
    // dark inside light dialogs.
    EXPECT_FALSE(SkinPalette::isDark(QApplication::palette()));
    {
        ClxDialog dialog;
        dialog.resize(300, 200);
        dialog.setContentsMargins(1, 200, 1, 1);
        EXPECT_EQ(centreOf(dialog), QColor(Qt::white));
    }

    // Back to automatic: the desktop's palette returns.
    SkinPalette::choose(SkinChoice::Automatic);
    EXPECT_TRUE(SkinPalette::skin().m_bDark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(30, 30, 30));

    // The opposite case: a light desktop with the dark skin forced.
    startOn(QApplication::style()->standardPalette(), SkinChoice::Dark);
    EXPECT_TRUE(SkinPalette::skin().m_bDark);
    EXPECT_TRUE(SkinPalette::isDark(QApplication::palette()));
    // Created after the choice, so it takes its palette from the application as the skin left it.
    QLineEdit edit;
    EXPECT_EQ(edit.palette().color(QPalette::Base),
              SkinPalette::darkControls().color(QPalette::Base));
}

}  // namespace
