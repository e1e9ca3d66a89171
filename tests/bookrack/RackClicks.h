#pragma once

#include <QFontMetrics>
#include <QString>
#include <QTest>

#include "shared/controls/ButtonCellLayout.h"
#include "shared/controls/CListCtrlCn.h"
#include "velreader/bookrack/CMainPageView.h"

namespace velmora::test {

// Clicks the caption `caption` ("继续阅读" or "移除") in row `row` of the
// bookrack list, where the list draws it. False when the row has no such caption.
inline bool clickRackButton(CMainPageView& page, int row, const QString& caption) {
    velmora::controls::CListCtrlCn* list = page.list();
    const QModelIndex cell = list->model()->index(row, CMainPageView::kColumnButtons);
    const QString text = list->GetItemText(row, CMainPageView::kColumnButtons);
    const QFontMetrics metrics(list->cellFont());
    const auto box =
        velmora::controls::cellTextBox(list->visualRect(cell), text, Qt::AlignHCenter, metrics);
    for (const auto& area : velmora::controls::captionAreas(box, text, metrics)) {
        if (area.strCaption == caption) {
            QTest::mouseMove(list->viewport(), area.rc.center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.rc.center());
            return true;
        }
    }
    return false;
}

}  // namespace velmora::test
