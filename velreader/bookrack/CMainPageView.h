#pragma once

#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/platform/AtomicFile.h"
#include "shared/web/CADShowHDlg.h"
#include "velreader/rack/BookRack.h"

class BookmarkStore;

namespace velmora::controls {
class CListCtrlCn;
}

// The bookrack page: lists the imported books with their reading state,
// imports text files, hands a book to the reading view ("继续阅读") and
// removes books. It owns the bookrack and its file.
class CMainPageView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMainPageView)

public:
    static constexpr int kColumnName = 0;
    static constexpr int kColumnChapter = 1;
    static constexpr int kColumnProgress = 2;
    static constexpr int kColumnButtons = 3;
    static constexpr int kPanelTimerMs = 60000;

    // Loads the bookrack file at `rackPath` and fills the list.
    explicit CMainPageView(const QString& rackPath = BookRack::defaultPath(),
                           QWidget* parent = nullptr);
    // Writes the bookrack file; its records are freed with it.
    ~CMainPageView() override;

    BookRack& rack() { return m_rack; }
    velmora::controls::CListCtrlCn* list() const { return m_pList; }
    velmora::web::CADShowHDlg* panel() const { return m_pPanel; }
    QPushButton* importButton() const { return m_pImport; }

    velmora::platform::WriteResult SaveRack() const { return m_rack.SaveRack(); }

    // Asks for a text file and imports it.
    void OnImport();
    // Adds the book at `path` unless it is in the bookrack already, and
    // returns its record. A book moved or renamed since it was read keeps
    // its row (place and bookmarks) at its new path. Null, after telling the
    // user why, when the path is too long to keep, names nothing that can be
    // read as a book, or the import check refuses it.
    FileData* ImportBook(const QString& path);
    // The record's book was just opened: its file as it is now is what finds
    // it again once moved.
    void RememberFile(const FileData& record);
    // A click on row `nItem` (-1: none) of the list.
    void OnButtonClick(int nItem);
    // Shows every row's current chapter and progress again.
    void RefreshRows();
    // The nightly reload of the panel, checked once a minute.
    void OnPanelTimer(QTime now);
    int reloadMinute() const { return m_nReloadMinute; }

    // Who knows the open book, so that it cannot be removed while open.
    void setOpenBookQuery(std::function<const FileData*()> query) { m_openBook = std::move(query); }
    // The bookmarks kept beside the bookrack: removing a book offers to drop
    // its bookmarks too. May be null (none are kept).
    void setBookmarkStore(BookmarkStore* store) { m_pBookmarks = store; }
    // Decides whether a new book at `path` may join the bookrack: an empty
    // answer lets it, any other is what the user is told instead.
    void setImportCheck(std::function<QString(const QString& path)> check) {
        m_importCheck = std::move(check);
    }
    // Replaces the file dialog (tests): the function returns the chosen path
    // or nothing when the user cancels.
    void setFileChooser(std::function<std::optional<QString>()> chooser) {
        m_chooseFile = std::move(chooser);
    }

signals:
    // "继续阅读" on the row of the record with this ID.
    void continueReading(BookRack::RecordId id);
    // A book was added, removed or pointed at another file.
    void rackChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillList();
    void InsertRow(int nItem, BookRack::RecordId id);
    void SetRowTexts(int nItem, const FileData& record);
    // The ID the row carries; 0 (no record) for a row that does not exist.
    BookRack::RecordId idOfRow(int nItem) const;
    // The row that carries the ID, or -1.
    int rowOf(BookRack::RecordId id) const;
    std::optional<QString> chooseFile();
    // False, after telling the user why, when `path` cannot become a book of
    // the bookrack.
    bool acceptsBookFile(const QString& path);
    const FileData* openBook() const { return m_openBook ? m_openBook() : nullptr; }
    void OnContinueReading(BookRack::RecordId id);
    void OnRemove(BookRack::RecordId id);
    // The record's file is missing: asks whether to look for it, and points
    // the record at the file chosen. True when it did.
    bool offerToFindFile(BookRack::RecordId id);
    // Points the record, its row and its bookmarks at the book's file at
    // `path`.
    void relinkBook(BookRack::RecordId id, const QString& path, const BookIdentity& identity);
    // Learns the identity of one more book loaded from the file.
    void learnNextIdentity();
    // Asks whether the removed book's bookmarks go too, when it has any.
    void offerToDropBookmarks(const QString& name, const QString& path);

    BookRack m_rack;
    QPushButton* m_pImport;
    velmora::controls::CListCtrlCn* m_pList;
    QPointer<velmora::web::CADShowHDlg> m_pPanel;
    QTimer m_panelTimer;
    QTimer m_identityTimer;
    qsizetype m_nIdentityRow = 0;  // the next record whose identity is learnt
    int m_nReloadMinute = -1;      // drawn on the first tick
    std::function<const FileData*()> m_openBook;
    BookmarkStore* m_pBookmarks = nullptr;
    std::function<std::optional<QString>()> m_chooseFile;
    std::function<QString(const QString&)> m_importCheck;
};
