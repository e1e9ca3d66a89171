#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <vector>

#include "shared/controls/ListRecords.h"

namespace velmora::controls {

// Rows of a CListCtrlCn: each row's texts and its record. Records keep their
// address for the row's whole life, sorting included.
//
// Lists hold a row per task, ten thousand and more, so a row is small: its
// record and an array of exactly one text per column (a two-column list pays
// for no more), a text equal to the one written last in its column is shared
// with it rather than stored again (button captions, repeated schedules), and
// so are the cell looks of rows that look alike.
class ListRowModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListRowModel)

public:
    explicit ListRowModel(QObject* parent = nullptr);
    ~ListRowModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Columns added after rows exist get an empty text and `cell` in every row.
    int insertListColumn(int column, const QString& heading, Qt::Alignment format,
                         const tagCelClr& cell);
    Qt::Alignment columnFormat(int column) const;

    int insertListRow(int row, const QString& text, const tagCelClr& cell);
    bool removeListRow(int row);
    void clearRows();

    tagRowData* rowData(int row);
    const tagRowData* rowData(int row) const;
    QString text(int row, int column) const;
    bool setText(int row, int column, const QString& text);
    // After a row's cell records were changed through rowData().
    void rowLooksChanged(int row);

    // Stable, so rows that compare equal keep their order.
    void sortRows(int column, bool ascending);

private:
    struct Row {
        tagRowData data;
        std::unique_ptr<QString[]> texts;  // one per column
    };
    struct Column {
        QString heading;
        Qt::Alignment format;
    };

    bool isCell(int row, int column) const;
    // `text`, or the equal text written last in `column`, which it then shares.
    QString sharedText(int column, const QString& text);
    // Makes `cells` share equal looks written before, or remembers them.
    void shareLooks(QList<tagCelClr>& cells);
    void forgetShared();

    std::vector<Column> m_columns;
    std::vector<std::unique_ptr<Row>> m_rows;
    std::vector<QString> m_lastText;  // by column
    static constexpr size_t kSharedLooks = 4;
    std::vector<QList<tagCelClr>> m_looks;
};

}  // namespace velmora::controls
