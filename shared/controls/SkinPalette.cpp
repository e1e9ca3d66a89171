/*
 * Holds the light and dark skins as constants built at first use, and one process-wide record of
 * the skin in use. Choosing a skin compares the wanted darkness with the desktop's and replaces
 * the application's palette only when they differ. The palette set that way is remembered, so that
 * a later choice can tell it from the desktop's own.
 */
#include "shared/controls/SkinPalette.h"

#include <QApplication>
#include <QStyle>
#include <optional>

namespace velmora::controls {

namespace {

// Starts from the member defaults, which are the light skin, so fields not set here, such as the
// caption band's colours, are the same in both skins.
SkinPalette makeDark() {
    SkinPalette dark;
    dark.m_bDark = true;
    dark.m_brBackground = QColor(36, 36, 40);
    dark.m_strTabBitmap.clear();  // the picture is drawn for a white page
    dark.m_clrLabel = QColor(255, 170, 80);
    dark.m_clrEdit = QColor(255, 130, 255);
    dark.m_clrWarning = QColor(255, 120, 120);
    dark.m_clrFlashBack = QColor(36, 36, 40);
    dark.m_clrStatusBack = QColor(50, 50, 56);
    dark.m_clrStrip = QColor(50, 50, 56);
    dark.m_clrStripLine = QColor(80, 80, 88);
    dark.m_clrTab = QColor(62, 60, 68);
    dark.m_clrTabCaption = QColor(225, 170, 235);
    dark.m_clrPage = QColor(36, 36, 40);
    dark.m_clrListBack = QColor(36, 36, 40);
    dark.m_clrListText = QColor(230, 230, 230);
    dark.m_clrSelRow = QColor(86, 78, 30);
    dark.m_clrHotRow = QColor(62, 56, 36);
    dark.m_clrHeaderBack = QColor(44, 44, 50);
    dark.m_clrHeaderText = QColor(255, 170, 80);
    return dark;
}

struct Choice {
    const SkinPalette* skin = nullptr;
    // The application's palette as the desktop (or the program) gave it.
    QPalette desktop;
    // The one the skin set in its place, if any.
    std::optional<QPalette> own;
};

Choice& current() {
    static Choice choice;
    return choice;
}

}  // namespace

const SkinPalette& SkinPalette::light() {
    static const SkinPalette palette;
    return palette;
}

const SkinPalette& SkinPalette::dark() {
    static const SkinPalette palette = makeDark();
    return palette;
}

const SkinPalette& SkinPalette::skin() {
    // choose() sets the pointer in every case, so the dereference below is valid.
    if (!current().skin) {
        choose(SkinChoice::Automatic);
    }
    return *current().skin;
}

bool SkinPalette::isDark(const QPalette& palette) {
    // Lightness runs from 0 to 255 as the mean of the largest and smallest channel: (36, 36, 40)
    // gives 38 and counts as dark.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QPalette SkinPalette::darkControls() {
    const SkinPalette& skin = dark();
    QPalette palette(QColor(58, 58, 64), skin.m_brBackground.color());
    const QColor text(230, 230, 230);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::BrightText, QPalette::ToolTipText}) {
        palette.setColor(role, text);
    }
    palette.setColor(QPalette::Base, QColor(28, 28, 32));
    palette.setColor(QPalette::AlternateBase, QColor(44, 44, 50));
    palette.setColor(QPalette::ToolTipBase, QColor(58, 58, 64));
    palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    palette.setColor(QPalette::Highlight, QColor(150, 60, 160));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(130, 180, 255));
    palette.setColor(QPalette::LinkVisited, QColor(210, 150, 255));
    const QColor disabled(140, 140, 140);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Has to follow the loop that sets the text colour: setColor() without a group writes
        // every group and would overwrite the disabled colour.
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    return palette;
}

void SkinPalette::choose(SkinChoice choice) {
    Choice& state = current();
    const QPalette now = QGuiApplication::palette();
    // A palette equal to the remembered one is the skin's own work and says nothing about the
    // desktop, so the stored desktop palette stays.
    if (!state.own || now != *state.own) {
        state.desktop = now;  // not the skin's: the desktop's, or changed since
        state.own.reset();
    }
    const bool desktopDark = isDark(state.desktop);
    const bool wantDark =
        choice == SkinChoice::Automatic ? desktopDark : choice == SkinChoice::Dark;
    state.skin = wantDark ? &dark() : &light();
    // Asking for a style and setting the widgets' palette need a QApplication; without one, only
    // the skin is recorded.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    // Automatic always ends here, as does a choice that agrees with the desktop. The desktop's
    // palette is put back only if the skin had replaced it.
    if (wantDark == desktopDark) {
        if (state.own) {
            state.own.reset();
            QApplication::setPalette(state.desktop);
        }
        return;
    }
    state.own = wantDark ? darkControls() : QApplication::style()->standardPalette();
    QApplication::setPalette(*state.own);
    state.own = QGuiApplication::palette();  // as resolved, to compare with later
}

}  // namespace velmora::controls
