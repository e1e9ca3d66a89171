#pragma once

#include <QByteArray>
#include <QWidget>

#include <vector>

#include "velreader/rack/BookmarkStore.h"

class CVelReaderView;
class QListWidget;
class QPushButton;

// The "书签" pane: the open book's bookmarks in text order, each with a few
// words of its line, its chapter and when it was made. A click shows the
// place; "删除" (or the Delete key) removes the chosen one. Adding (Ctrl+D)
// marks the line at the top of the reading view. Every change is written to
// the bookmark file at once.
class BookmarkPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BookmarkPane)

public:
    // Characters of the marked line kept with a bookmark.
    static constexpr int kSnippetChars = 40;

    BookmarkPane(BookmarkStore& store, CVelReaderView& view, QWidget* parent = nullptr);

    QListWidget* list() const { return m_pList; }
    QPushButton* deleteButton() const { return m_pDelete; }
    // The open book's bookmarks as the list shows them.
    const std::vector<Bookmark>& marks() const { return m_marks; }

    // Marks the line at the top of the view; false when no book is open or
    // the mark could not be kept.
    bool AddBookmark();
    // Removes the bookmark of list row `row`.
    void DeleteBookmark(int row);
    // Shows the place of list row `row`.
    void JumpTo(int row);

signals:
    // A message for the user (an OK box).
    void noticeRequested(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onBookChanged();
    void fill();
    bool save();

    BookmarkStore& m_store;
    CVelReaderView& m_view;
    QByteArray m_key;  // the open book's key; empty without one
    std::vector<Bookmark> m_marks;
    QListWidget* m_pList;
    QPushButton* m_pDelete;
};
