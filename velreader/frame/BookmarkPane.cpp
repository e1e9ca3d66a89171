/*
 * Lists the bookmarks of the book open in the view, and adds, deletes and jumps to them. m_key
 * selects the book's marks in the store, and m_marks keeps them in row order, so a row number
 * serves for both. An edit goes to the store first, then fill() rebuilds the rows, and save()
 * writes the store last.
 */
#include "velreader/frame/BookmarkPane.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "velreader/view/CVelReaderView.h"

BookmarkPane::BookmarkPane(BookmarkStore& store, CVelReaderView& view, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_view(view),
      m_pList(new QListWidget(this)),
      m_pDelete(new QPushButton(QStringLiteral("删除"), this)) {
    setObjectName(QStringLiteral("BookmarkPane"));
    m_pList->setObjectName(QStringLiteral("BookmarkList"));
    m_pList->setWordWrap(true);
    m_pList->setTextElideMode(Qt::ElideRight);
    m_pDelete->setObjectName(QStringLiteral("DeleteBookmark"));
    m_pDelete->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pDelete);
    layout->addLayout(buttons);

    connect(m_pList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { JumpTo(m_pList->row(item)); });
    connect(m_pList, &QListWidget::currentRowChanged, this,
            [this](int row) { m_pDelete->setEnabled(row >= 0); });
    connect(m_pDelete, &QPushButton::clicked, this,
            [this] { DeleteBookmark(m_pList->currentRow()); });
    connect(&m_view, &CVelReaderView::bookChanged, this, &BookmarkPane::onBookChanged);
    connect(&m_view, &CVelReaderView::conversionChanged, this, [this] {
        // fill() empties the list and with it the selection, so the row is kept and set again.
        const int row = m_pList->currentRow();
        fill();
        m_pList->setCurrentRow(row);
    });
    onBookChanged();
}

void BookmarkPane::onBookChanged() {
    const FileData* book = m_view.book();
    m_key = book ? BookmarkStore::keyOfFile(book->path()) : QByteArray();
    fill();
}

void BookmarkPane::fill() {
    m_marks = m_store.marks(m_key);
    m_pList->clear();
    const std::vector<ChapterRec>& chapters = m_view.bookDocument().chapters().chapters();
    for (const Bookmark& mark : m_marks) {
        // The chapter that holds it now: the book may be cut by another rule.
        const auto after =
            std::upper_bound(chapters.begin(), chapters.end(), mark.byte,
                             [](qint32 byte, const ChapterRec& c) { return byte < c.nStart; });
        // upper_bound gives the first chapter that starts after the mark, so the one before it
        // holds the mark. With starts 0, 100 and 250, byte 100 belongs to the second. A mark
        // before the first chapter gets an empty title. The chapters must be sorted by nStart.
        const QString where =
            m_view.displayed(after != chapters.begin() ? (after - 1)->titleText() : QString());
        // Plain text items: the words come from the book, in the script it
        // is shown in.
        const QString words = m_view.displayed(mark.text);
        // One arg() call fills all three places in a single pass, so a "%2" in the book's own
        // words stays as it is. The list given as parent appends the item and owns it.
        auto* item =
            new QListWidgetItem(QStringLiteral("%1\n%2  %3").arg(words, where, mark.time), m_pList);
        item->setToolTip(words);
    }
    m_pDelete->setEnabled(m_pList->currentRow() >= 0);
}

bool BookmarkPane::save() {
    const velmora::platform::WriteResult saved = m_store.save();
    if (!saved) {
        emit noticeRequested(QStringLiteral("书签保存失败：\n") + saved.detail());
    }
    return saved.ok;
}

// False can also mean that the mark was added but not written: it then stays in the store and the
// list.
bool BookmarkPane::AddBookmark() {
    const FileData* book = m_view.book();
    if (!book) {
        return false;
    }
    if (!m_store.isWritable()) {
        emit noticeRequested(
            QStringLiteral("书签文件由较新版本的程序写入，本程序不会修改它，无法添加书签。"));
        return false;
    }
    if (m_key.isEmpty()) {
        emit noticeRequested(QStringLiteral("无法读取书的文件，书签没有添加。"));
        return false;
    }
    Bookmark mark;
    mark.byte = m_view.topByte();
    mark.chapter = book->nCurChapter;
    mark.text = m_view.lineText(mark.byte, kSnippetChars);
    mark.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const qsizetype row = m_store.add(m_key, book->path(), mark);
    fill();
    m_pList->setCurrentRow(static_cast<int>(row));
    return save();
}

void BookmarkPane::DeleteBookmark(int row) {
    if (!m_store.remove(m_key, row)) {
        return;
    }
    fill();
    // Selects the mark that moved up, or the new last one: deleting row 4 of five gives min(4, 3)
    // = 3. An emptied list gives -1, no selection.
    m_pList->setCurrentRow(std::min(row, m_pList->count() - 1));
    save();
}

void BookmarkPane::JumpTo(int row) {
    // Tested while still signed, as -1 would turn into a huge index.
    if (row < 0 || row >= static_cast<int>(m_marks.size())) {
        return;
    }
    m_view.GoToByte(m_marks[static_cast<size_t>(row)].byte);
}

void BookmarkPane::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        DeleteBookmark(m_pList->currentRow());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
