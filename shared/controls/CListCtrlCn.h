#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QTableView>

#include "shared/controls/ButtonCellLayout.h"
#include "shared/controls/ListRecords.h"

namespace velmora::controls {

class CHeaderCtrlCn;
class ListRowModel;

// The report list of both programs: rows with a hover and a selection colour,
// per-cell text colours, cells whose captions act as buttons, sorting by a
// clicked column, each cell's text as its tooltip, fixed column widths.
//
// Columns are inserted first; every row gets one cell record per column.
// A click anywhere in the list emits rowClicked(); the receiver asks
// GetClickedButton() which button caption, if any, was under the mouse.
//
// The keyboard reaches the buttons too: F2 presses the current row's "修改"
// (or, in a row without one, does what a double click does),
// Delete its "删除" or "移除", and the menu key (or Shift+F10) lists all of the
// row's buttons. Screen readers see a table of named cells whose buttons are
// links (ListAccessible).
class CListCtrlCn : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CListCtrlCn)

public:
    using tagCelClr = velmora::controls::tagCelClr;
    using tagRowData = velmora::controls::tagRowData;

    // The picture stretched behind the rows.
    enum class Background { Alarm, Reader };

    struct ClickedButton {
        int nType = kCellText;  // 0 none, else the CellType of the button
        QString strText;        // the caption; fixed texts for types 2 and 3
    };

    explicit CListCtrlCn(QWidget* parent = nullptr, Background background = Background::Alarm);
    ~CListCtrlCn() override;

    int InsertColumn(int nCol, const QString& strHeading, Qt::Alignment nFormat = Qt::AlignLeft,
                     int nWidth = 100);
    int GetColumnCount() const;

    // Inserts a row with `strText` in its first column; returns its index.
    int InsertItem(int nItem, const QString& strText);
    bool DeleteItem(int nItem);
    void DeleteAllItems();
    int GetItemCount() const;
    bool SetItemText(int nItem, int nSubItem, const QString& strText);
    QString GetItemText(int nItem, int nSubItem) const;
    // The text a cell draws at its column's current width: a plain text cell
    // too wide for it ends in "…"; button captions are drawn whole.
    QString GetShownText(int nItem, int nSubItem) const;

    // The row's record; null for a row that does not exist.
    tagRowData* GetItemData(int nItem);
    const tagRowData* GetItemData(int nItem) const;
    // Valid until the row or its cells change.
    const tagCelClr* GetCell(int nItem, int nSubItem) const;

    // Sets a cell's type and text colour, repainting the row when they change.
    void SetCellType(int nItem, int nSubItem, int nType, const QColor& clrText);
    ClickedButton GetClickedButton() const { return {m_nBtnType, m_strBtnText}; }

    // One button of a cell: what it is called, what a click on it reports and
    // where it is drawn (viewport coordinates, whole caption).
    struct CellButton {
        QString strName;
        ClickedButton click;
        QRect rc;
    };
    QList<CellButton> GetCellButtons(int nItem, int nSubItem) const;
    // Does what a click on button `nIndex` of the cell does: the row becomes
    // current and selected and rowClicked() is emitted while GetClickedButton()
    // answers that button. False when there is no such button.
    bool PressCellButton(int nItem, int nSubItem, int nIndex);

    // The selected row, or -1.
    int GetSelectedItem() const;
    // The row under the mouse, or -1.
    int GetHotItem() const { return m_nHotItem; }
    CHeaderCtrlCn* header() const { return m_header; }
    QFont cellFont() const { return m_font; }

    // Sorts by column `nCol`: ascending, or the other way round when the list is
    // already sorted by it. The header's clicks call this.
    void OnColumnClick(int nCol);

signals:
    // A left click in the list; `nItem` is the clicked row or -1.
    void rowClicked(int nItem);
    // The header reported a click on one of its columns.
    void headerNotified();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class ListCellDelegate;

    void drawCell(QPainter& painter, const QRect& rcCell, const QModelIndex& index,
                  bool selected) const;
    QString shownText(const QRect& rcCell, const QModelIndex& index) const;
    void hitTestButton(const QPoint& pos);
    void trackHotRow(const QPoint& pos);
    void setHotItem(int nItem);
    void updateRow(int nItem);
    // Presses the first button of row `nItem` called one of `captions`.
    bool pressCaption(int nItem, std::initializer_list<QStringView> captions);
    void showButtonMenu(int nItem);

    // The looks of the cells of a new row.
    static tagCelClr newCellLooks();

    ListRowModel* m_model;
    CHeaderCtrlCn* m_header;
    int m_nBtnType = kCellText;
    QString m_strBtnText;
    int m_nHotItem = -1;
    int m_nFontHeight = 12;
    QFont m_font;
    int m_nSortCol = -1;
    bool m_bSortAsc = true;
    QPixmap m_background;
};

}  // namespace velmora::controls
