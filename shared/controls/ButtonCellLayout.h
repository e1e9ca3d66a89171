#pragma once

#include <QFontMetrics>
#include <QList>
#include <QRect>
#include <QString>

namespace velmora::controls {

// Where a list cell's text is drawn: `rcText` is the cell less its margins
// (the text is clipped to it), `rcBox` the box the whole text occupies, placed
// by the column's alignment and centred vertically. Drawing and the button hit
// test both use it, so the buttons answer exactly where their captions show.
struct CellTextBox {
    QRect rcText;
    QRect rcBox;
};

CellTextBox cellTextBox(const QRect& rcCell, const QString& text, Qt::Alignment format,
                        const QFontMetrics& fm);

// The visible area of each caption of a button-list cell: the text is cut at
// "|", each piece without its surrounding white space is a caption; separators,
// white space and empty pieces answer nothing.
struct CaptionArea {
    QString strCaption;
    QRect rc;
};
QList<CaptionArea> captionAreas(const CellTextBox& box, const QString& text,
                                const QFontMetrics& fm);

}  // namespace velmora::controls
