#pragma once

#include <QFontMetrics>
#include <QString>
#include <QTest>

#include "shared/controls/ButtonCellLayout.h"
#include "shared/controls/CListCtrlCn.h"

namespace velmora::test {

// Moves the mouse onto the caption `caption` of a button cell, where the list
// draws it, and clicks it. False when the cell shows no such caption.
inline bool clickListCaption(velmora::controls::CListCtrlCn& list, int row, int column,
                             Qt::Alignment format, const QString& caption) {
    const QModelIndex cell = list.model()->index(row, column);
    const QString text = list.GetItemText(row, column);
    const QFontMetrics metrics(list.cellFont());
    const auto box = velmora::controls::cellTextBox(list.visualRect(cell), text, format, metrics);
    for (const auto& area : velmora::controls::captionAreas(box, text, metrics)) {
        if (area.strCaption == caption) {
            QTest::mouseMove(list.viewport(), area.rc.center());
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, area.rc.center());
            return true;
        }
    }
    return false;
}

// Clicks the middle of a cell.
inline void clickListCell(velmora::controls::CListCtrlCn& list, int row, int column) {
    const QPoint centre = list.visualRect(list.model()->index(row, column)).center();
    QTest::mouseMove(list.viewport(), centre);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
}

}  // namespace velmora::test
