#pragma once

#include <QColor>
#include <QList>
#include <QtGlobal>

namespace velmora::controls {

// Kinds of cell of a CListCtrlCn.
enum CellType : int {
    kCellText = 0,        // plain text
    kCellButtonList = 1,  // captions separated by "|", each one a button
    kCellTextButton = 2,  // the text as a whole is one button
    kCellButton = 3,      // the whole cell is a button
};

// Looks of one cell. `clrBk` is kept for the application; rows paint their own
// background.
struct tagCelClr {
    int nType = kCellText;
    QColor clrBk;
    QColor clrText;

    friend bool operator==(const tagCelClr&, const tagCelClr&) = default;
};

// The record of one row. The list creates it with the row and frees it with
// the row; `dwUserData` is the application's (an id or a pointer to its own
// record, which the application keeps owning).
struct tagRowData {
    quintptr dwUserData = 0;
    // One per column. Rows that look alike share one copy; writing to a row's
    // cells gives it its own.
    QList<tagCelClr> arrCel;
};

}  // namespace velmora::controls
