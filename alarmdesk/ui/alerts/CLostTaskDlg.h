#pragma once

#include <QPointer>
#include <QSet>
#include <deque>
#include <functional>

#include "shared/controls/ClxDialog.h"

class CClockManager;

namespace velmora::controls {
class CListCtrlCn;
class CButtonEx;
}  // namespace velmora::controls

// The window of the one-time tasks that fell due while the program was not
// running, or while the computer slept. Each row can be marked read (its row
// is deleted, so it never comes back), all rows at once, or the question is
// left for the next start. Occurrences of repeating tasks that the sleep
// skipped are listed with their due moment; marking one read only drops it
// from the list (the task stays active).
//
// Modeless, top-most and without a parent; it deletes itself when closed.
// Rows carry the task ID; the tasks stay the manager's.
class CLostTaskDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CLostTaskDlg)

public:
    static constexpr int kColumnKind = 0;
    static constexpr int kColumnName = 1;
    static constexpr int kColumnDue = 2;
    static constexpr int kColumnAction = 3;

    explicit CLostTaskDlg(CClockManager& manager);
    ~CLostTaskDlg() override;

    // Shows the window when the manager has missed tasks, at the point
    // `place` gives for its size when set; null when it has none.
    static CLostTaskDlg* ShowIfAny(CClockManager& manager,
                                   const std::function<QPoint(const QSize&)>& place = {});
    // Appends the rows of missed tasks found since the window was filled.
    void AddNewRows();

    static QString markReadCaption();  // "设为已读"
    static QString readText();         // "已读"
    static QString failureMessage();   // "改变状态失败，请重试！"

    velmora::controls::CListCtrlCn* list() const { return m_pList; }
    // Rows not yet marked read.
    int unreadCount() const;
    velmora::controls::CButtonEx* allReadButton() const { return m_pAllRead; }
    velmora::controls::CButtonEx* laterButton() const { return m_pLater; }

    // Deletes the row's task from the database and the missed list and shows
    // the row as read. False, with nothing changed, when the deletion fails.
    bool MarkRead(int nItem);
    // A click in the list on row `nItem` (-1: none).
    void OnListClick(int nItem);
    // "全部已读": marks every row read, then closes; failures stay silent.
    void OnAllRead();

signals:
    // Rows were added or marked read.
    void unreadCountChanged();

private:
    void FillList();
    // The serial of the skipped occurrence row `nItem` shows; null for a task row.
    const quint64* occurrenceOf(int nItem) const;
    // Makes the column at least as wide as its longest text.
    void widenToFit(int nCol);

    QPointer<CClockManager> m_manager;
    velmora::controls::CListCtrlCn* m_pList;
    velmora::controls::CButtonEx* m_pAllRead;
    velmora::controls::CButtonEx* m_pLater;
    QSet<int> m_listedTasks;
    QSet<quint64> m_listedOccurrences;
    // An occurrence row carries the address of its serial here (the deque
    // keeps addresses); a task row carries the task's ID.
    std::deque<quint64> m_occurrenceRows;
};
