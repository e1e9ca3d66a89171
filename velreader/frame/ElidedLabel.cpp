/*
 * Keeps the full text apart from the shortened one on display and cuts it afresh after each new
 * text or resize, so widening the label brings hidden characters back.
 */
#include "velreader/frame/ElidedLabel.h"

#include "shared/controls/PlainToolTip.h"

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // The text comes from file names and is never read as markup.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString& text) {
    m_strFull = text;
    setToolTip(text.trimmed().isEmpty() ? QString() : velmora::controls::plainToolTip(text));
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    // Margins wider than the label make this negative; it counts as 0 below.
    const int width = contentsRect().width() - 2 * qMax(margin(), 0);
    setText(fontMetrics().elidedText(m_strFull, Qt::ElideRight, qMax(width, 0)));
}
