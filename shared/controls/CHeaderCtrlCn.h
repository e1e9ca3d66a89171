#pragma once

#include <QColor>
#include <QFont>
#include <QHeaderView>

namespace velmora::controls {

// The header of CListCtrlCn: white, taller than usual, orange captions and a
// red arrow on the sort column. Columns keep the widths the application gives
// them: the user can neither drag nor double-click a divider to resize one.
class CHeaderCtrlCn final : public QHeaderView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHeaderCtrlCn)

public:
    explicit CHeaderCtrlCn(QWidget* parent = nullptr);

    // Shows the sort arrow on `column` (-1: none), pointing up when ascending.
    void SetSortMark(int column, bool ascending);
    int sortColumn() const { return m_nSortCol; }
    bool sortAscending() const { return m_bSortAsc; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Measures a caption in the header's font as it is; the base class
    // measures it in the bold face, which costs a bold CJK face (megabytes) in
    // memory only to measure. Bold and regular faces share their line height.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    float m_fHeightScale = 1.4f;
    int m_nFontHeight = 19;
    QFont m_font;
    int m_nSortCol = -1;
    bool m_bSortAsc = true;
};

}  // namespace velmora::controls
