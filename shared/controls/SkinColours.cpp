/*
 * Applies the skin in use to a widget: the background through its palette, the text colours
 * through a style sheet that replaces any earlier one. Colours are read at the call, so a later
 * change of skin needs another call.
 */
#include "shared/controls/SkinColours.h"

#include <QPalette>
#include <QWidget>

#include "shared/controls/SkinPalette.h"

namespace velmora::controls {

void applySkinColours(QWidget* widget) {
    const SkinPalette& skin = SkinPalette::skin();
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, skin.m_brBackground);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);

    const QString label = skin.m_clrLabel.name();
    const QString edit = skin.m_clrEdit.name();
    // The dot in .QTextEdit excludes subclasses such as QTextBrowser.
    widget->setStyleSheet(
        QStringLiteral("QLabel, QCheckBox, QRadioButton, QGroupBox { color: %1; }\n"
                       "QLineEdit, .QTextEdit, QPlainTextEdit { color: %2; }\n"
                       "QLineEdit[readOnly=\"true\"], .QTextEdit[readOnly=\"true\"],\n"
                       "QPlainTextEdit[readOnly=\"true\"] { color: %1; }\n")
            .arg(label, edit));
}

}  // namespace velmora::controls
