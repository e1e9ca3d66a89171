#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class ClockStore;
class QGroupBox;
class TaskEditorOpener;
namespace velmora::controls {
class CButtonEx;
class CListCtrlCn;
}  // namespace velmora::controls

// The tab "记事本": the notes of tb_note with a running number, the beginning
// of each note and its last change. The note editor adds and changes notes;
// this page deletes them. Rows carry the note's ID and are numbered 1..n.
class CNoteDlg final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNoteDlg)

public:
    static constexpr int kColumnNumber = 0;
    static constexpr int kColumnText = 1;
    static constexpr int kColumnTime = 2;
    static constexpr int kColumnAction = 3;
    // Notes of this many GB18030 bytes or more are cut to one byte less.
    static constexpr int kPreviewBytes = 16;

    explicit CNoteDlg(ClockStore& store, QWidget* parent = nullptr);
    ~CNoteDlg() override;

    // Who runs the note editor; without one adding and opening do nothing.
    void setEditorOpener(TaskEditorOpener* opener) { m_opener = opener; }

    // The note as a row shows it: whole when its GB18030 form is shorter than
    // 16 bytes, else its first 15 bytes (no character split) and "...".
    static QString Preview(const QString& text);
    static QString deleteFailedMessage();  // "删除失败！"

    // Every note, oldest change first; an empty list when they cannot be read.
    void LoadNotes();
    void InsertRow(int id, const QString& text, const QString& timeText);
    // Shows the changed note `id`; nothing when it has no row.
    void UpdateRow(int id, const QString& text, const QString& timeText);
    // Deletes the note and its row; false, after telling the user why, with
    // the row left as it was when the database refuses.
    bool DeleteNote(int id);

    // "添加记事本".
    void OnAdd();
    // A double-click on row `nItem` (-1: none): the editor on that note.
    void OnOpen(int nItem);
    // A click in the list on row `nItem` (-1: none).
    void OnListClick(int nItem);

    velmora::controls::CListCtrlCn* list() const { return m_pList; }
    // The row of `id`, or -1.
    int rowOf(int id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The note ID of row `nItem`; nothing when there is no such row.
    std::optional<int> idOfRow(int nItem) const;
    // Shows the note the editor stored as `id` (a new row when `added`).
    void showStoredNote(int id, bool added);
    void renumber();

    ClockStore& m_store;
    TaskEditorOpener* m_opener = nullptr;
    QGroupBox* m_pGroup;
    velmora::controls::CButtonEx* m_pAdd;
    velmora::controls::CListCtrlCn* m_pList;
};
