#pragma once

#include <QString>

#include "support/ListClicks.h"
#include "velreader/bookrack/CMainPageView.h"

namespace velmora::test {

// Clicks the caption `caption` ("继续阅读" or "移除") in row `row` of the
// bookrack list, where the list draws it. False when the row has no such caption.
inline bool clickRackButton(CMainPageView& page, int row, const QString& caption) {
    return clickListCaption(*page.list(), row, CMainPageView::kColumnButtons, Qt::AlignHCenter,
                            caption);
}

}  // namespace velmora::test
