#pragma once

#include <QPointer>
#include <QWidget>

#include "alarmdesk/ui/editors/TaskEditorOpener.h"

class CClockManager;
class CFirstPageDlg;
class CBaseClock;
class QRadioButton;
namespace taskrows {
struct TaskRow;
}
namespace velmora::controls {
class CButtonEx;
class CListCtrlCn;
}  // namespace velmora::controls

// A tab page that lists the tasks of one kind (alarms, program tasks or
// power-offs) and is where the user adds, changes, restores and deletes them.
// It shows either the active tasks (from the manager) or the expired ones
// (read from the database) and keeps the home page's rows in step.
class CTaskListPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTaskListPage)

public:
    // How the pages differ.
    struct Kind {
        int clockType;
        const char16_t* addCaption;
        int scheduleWidth;  // column 1
        const char16_t* thirdCaption;
        Qt::Alignment thirdAlignment;
        int thirdWidth;
        bool programColumn;  // column 2 shows the program's file name, refreshed on change
    };

    static constexpr int kListTop = 40;
    static QString activeButtons();   // "修改|删除"
    static QString expiredButtons();  // "修改并还原|删除"
    static QString deleteFailedMessage();

    // `home` (may be null) gets the rows' changes; `editors` (may be null)
    // opens the task editors.
    CTaskListPage(const Kind& kind, CClockManager& manager, CFirstPageDlg* home,
                  TaskEditorOpener* editors, QWidget* parent = nullptr);
    ~CTaskListPage() override;

    int clockType() const { return m_kind.clockType; }
    bool isShowingExpired() const { return m_bExpired; }
    velmora::controls::CListCtrlCn* list() const { return m_pList; }

    // Row operations.
    void LoadActive();
    // LoadActive now when the page is on show, else when it is first shown:
    // a tab nobody opens holds no rows. Until then the row operations below
    // do nothing, since the load reads the tasks as they are then.
    void LoadActiveWhenShown();
    void LoadExpired();
    // Appends the row of the active task `id`; nothing when it is not active.
    void InsertRow(int id);
    // Rewrites the row of the active task `id`, or appends it when absent.
    void UpdateRow(int id);
    void RemoveRow(int id);

    // The commands of the page (the add button, the row's buttons).
    void OnAdd();
    void OnModify(int id);
    void OnRestore(int id);
    void OnDelete(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showActiveMode();
    void appendRow(const taskrows::TaskRow& row, bool expired);
    void writeColumns(int item, const taskrows::TaskRow& row);
    void OnListClick(int nItem);
    std::optional<int> runEditor(TaskEditorOpener::Mode mode, int id);
    void onTaskCompleted(int id, int clockType);
    void onTaskPostponed(int id, int clockType);

    const Kind m_kind;
    CClockManager& m_manager;
    QPointer<CFirstPageDlg> m_pHome;
    TaskEditorOpener* m_pEditors;
    velmora::controls::CListCtrlCn* m_pList;
    velmora::controls::CButtonEx* m_pAdd;
    QRadioButton* m_pActive;
    QRadioButton* m_pExpired;
    bool m_bExpired = false;
    bool m_bLoadPending = false;
};
