/*
 * Escapes only texts that Qt would take for markup; others pass through unchanged.
 */
#include "shared/controls/PlainToolTip.h"

#include <QTextDocument>

namespace velmora::controls {

QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

}  // namespace velmora::controls
