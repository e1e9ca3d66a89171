/*
 * Holds the list's columns and rows and announces each change to the views with Qt's model
 * signals. Rows are kept by pointer, so inserting and sorting move pointers while the records stay
 * put. Texts and cell looks pass through two small memories, m_lastText and m_looks, which replace
 * a value by an equal stored one so that Qt's implicit sharing keeps one buffer for both. The
 * memories depend on the column layout, so inserting a column empties them, as does clearing the
 * rows.
 */
#include "shared/controls/ListRowModel.h"

#include <algorithm>
#include <numeric>

#include "shared/controls/ListSortRule.h"
#include "shared/controls/PlainToolTip.h"

namespace velmora::controls {

namespace {

// Tooltips show at most this many characters of a cell.
constexpr qsizetype kTipLength = 80;

QString tipText(const QString& text) {
    if (text.size() <= kTipLength) {
        return text;
    }
    qsizetype cut = kTipLength;
    // The length counts UTF-16 units. If the 80th is the first half of a surrogate pair, the cut
    // moves to 79 and the pair is left out whole.
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;  // never split a character
    }
    return text.left(cut);
}

}  // namespace

ListRowModel::ListRowModel(QObject* parent) : QAbstractTableModel(parent) {}

ListRowModel::~ListRowModel() = default;

int ListRowModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no rows below them.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListRowModel::data(const QModelIndex& index, int role) const {
    if (!isCell(index.row(), index.column())) {
        return {};
    }
    const QString& cellText = m_rows[index.row()]->texts[index.column()];
    switch (role) {
        case Qt::DisplayRole:
            return cellText;
        case Qt::ToolTipRole:
            return cellText.isEmpty() ? QVariant() : QVariant(plainToolTip(tipText(cellText)));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(columnFormat(index.column()));
        default:
            return {};
    }
}

QVariant ListRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return m_columns[section].heading;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(m_columns[section].format);
    }
    return {};
}

int ListRowModel::insertListColumn(int column, const QString& heading, Qt::Alignment format,
                                   const tagCelClr& cell) {
    // A negative column goes first and one too large goes last; the caller learns the real place
    // from the return value.
    column = std::clamp(column, 0, int(m_columns.size()));
    beginInsertColumns(QModelIndex(), column, column);
    m_columns.insert(m_columns.begin() + column, Column{heading, format});
    // Stored texts are found by column number and stored looks have one entry per column, so
    // neither fits the new layout.
    forgetShared();
    const size_t count = m_columns.size();
    for (auto& row : m_rows) {
        auto texts = std::make_unique<QString[]>(count);
        for (size_t from = 0, to = 0; to < count; ++to) {
            // Inserting column 1 into a list of two moves old texts 0 and 1 to places 0 and 2, and
            // place 1 keeps its empty string.
            if (to != size_t(column)) {
                texts[to] = std::move(row->texts[from++]);
            }
        }
        row->texts = std::move(texts);
        row->data.arrCel.insert(column, cell);
        // The insertion gave this row a copy of its own, so rows that look alike are brought back
        // to one.
        shareLooks(row->data.arrCel);
    }
    endInsertColumns();
    return column;
}

Qt::Alignment ListRowModel::columnFormat(int column) const {
    if (column < 0 || column >= int(m_columns.size())) {
        return Qt::AlignLeft;
    }
    return m_columns[column].format;
}

int ListRowModel::insertListRow(int row, const QString& text, const tagCelClr& cell) {
    row = std::clamp(row, 0, int(m_rows.size()));
    auto record = std::make_unique<Row>();
    // The record is finished before beginInsertRows(), as views may read the new row as soon as
    // the insertion is signalled.
    record->data.arrCel = QList<tagCelClr>(qsizetype(m_columns.size()), cell);
    shareLooks(record->data.arrCel);
    record->texts = std::make_unique<QString[]>(m_columns.size());
    // Without columns the array has no element 0, and the text is dropped.
    if (!m_columns.empty()) {
        record->texts[0] = sharedText(0, text);
    }
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, std::move(record));
    endInsertRows();
    return row;
}

bool ListRowModel::removeListRow(int row) {
    if (row < 0 || row >= int(m_rows.size())) {
        return false;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

void ListRowModel::clearRows() {
    beginResetModel();
    m_rows.clear();
    forgetShared();
    endResetModel();
}

tagRowData* ListRowModel::rowData(int row) {
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[row]->data : nullptr;
}

const tagRowData* ListRowModel::rowData(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[row]->data : nullptr;
}

QString ListRowModel::text(int row, int column) const {
    return isCell(row, column) ? m_rows[row]->texts[column] : QString();
}

bool ListRowModel::setText(int row, int column, const QString& text) {
    if (!isCell(row, column)) {
        return false;
    }
    m_rows[row]->texts[column] = sharedText(column, text);
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
    return true;
}

void ListRowModel::rowLooksChanged(int row) {
    if (row >= 0 && row < int(m_rows.size()) && !m_columns.empty()) {
        // Writing through rowData() detached the row's looks from the shared ones, so they are
        // matched again.
        shareLooks(m_rows[row]->data.arrCel);
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    }
}

void ListRowModel::sortRows(int column, bool ascending) {
    if (column < 0 || column >= int(m_columns.size())) {
        return;
    }
    // Views and selection models may save persistent indexes on this signal, so it must come
    // before the rows move and before persistentIndexList() is read.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal rows keep their order, so sorting by a second column keeps the first
    // column's order among equals.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString& s1 = m_rows[a]->texts[column];
        const QString& s2 = m_rows[b]->texts[column];
        // Descending order swaps the arguments; reversing the sorted result instead would also
        // reverse equal rows.
        return (ascending ? compareListTexts(s1, s2) : compareListTexts(s2, s1)) < 0;
    });

    std::vector<int> newRowOf(order.size());
    std::vector<std::unique_ptr<Row>> sorted;
    sorted.reserve(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // order gives the old row for each new place, and this is its inverse: order {2, 0, 1}
        // makes newRowOf {1, 2, 0}.
        newRowOf[order[i]] = int(i);
        sorted.push_back(std::move(m_rows[order[i]]));
    }
    m_rows = std::move(sorted);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // Lets the selection and the current cell follow their rows: with that order, an index at old
    // row 2 now points to row 0.
    for (const QModelIndex& old : from) {
        to.append(index(newRowOf[old.row()], old.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ListRowModel::isCell(int row, int column) const {
    return row >= 0 && row < int(m_rows.size()) && column >= 0 && column < int(m_columns.size());
}

QString ListRowModel::sharedText(int column, const QString& text) {
    // forgetShared() leaves the vector empty, so it is sized again on first use.
    if (m_lastText.size() != m_columns.size()) {
        m_lastText.resize(m_columns.size());
    }
    QString& last = m_lastText[size_t(column)];
    // When the texts are equal the older string is kept and returned, so the row shares its buffer
    // instead of holding on to the new one.
    if (last != text) {
        last = text;
    }
    return last;
}

void ListRowModel::shareLooks(QList<tagCelClr>& cells) {
    for (const QList<tagCelClr>& looks : m_looks) {
        if (looks == cells) {
            cells = looks;
            return;
        }
    }
    // Lists have a few kinds of row (plain, with a button column, ...); the
    // oldest kind makes room for a new one.
    if (m_looks.size() == kSharedLooks) {
        // Rows that use the dropped looks keep them; later rows just no longer find them to share.
        m_looks.erase(m_looks.begin());
    }
    m_looks.push_back(cells);
}

void ListRowModel::forgetShared() {
    m_lastText.clear();
    m_looks.clear();
}

}  // namespace velmora::controls
