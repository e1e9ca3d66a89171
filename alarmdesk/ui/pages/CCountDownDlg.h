#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>
#include <mutex>
#include <optional>

#include "alarmdesk/store/WallTime.h"

class CClockCountDown;
class CClockManager;
class QComboBox;
class QLabel;
class QLineEdit;
class TaskEditorOpener;
namespace velmora::controls {
class CButtonEx;
class CListCtrlCn;
}  // namespace velmora::controls

// The tab "倒计时": the countdown tasks with their end, the time left and the
// total length, and a quick bar that starts a countdown from a title and a
// number of days, hours, minutes and seconds. The page writes new countdowns
// itself and hands them to the manager; rows carry the task ID and follow the
// manager's per-second refresh.
class CCountDownDlg final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCountDownDlg)

public:
    static constexpr int kColumnTitle = 0;
    static constexpr int kColumnDue = 1;
    static constexpr int kColumnRemain = 2;
    static constexpr int kColumnTotal = 3;
    static constexpr int kColumnAction = 4;

    explicit CCountDownDlg(CClockManager& manager, QWidget* parent = nullptr);
    ~CCountDownDlg() override;

    // Who runs the countdown editor; without one "指定" and "修改" do nothing.
    void setEditorOpener(TaskEditorOpener* opener) { m_opener = opener; }

    static QString tooShortMessage();    // "时间不能小于1秒!"
    static QString outOfRangeMessage();  // the end would not be a storable moment
    static QString rowGoneMessage();     // "修改失败！记录不存在或已被删除！"
    static QString deleteFailedMessage();

    // Every countdown of the manager's active list, in list order.
    void LoadAll();
    // LoadAll now when the page is on show, else when it is first shown: a tab
    // nobody opens holds no rows. Until then rows are neither added nor
    // changed, since the load reads the countdowns as they are then.
    void LoadAllWhenShown();
    // Shows the countdown `id` (a new row when it has none); false when the
    // manager has no such countdown.
    bool UpdateRow(int id);
    void RemoveRow(int id);
    // The row of `id`, or -1.
    int rowOf(int id);

    // Writes a countdown ending at `due` and shows it; its ID, or nothing
    // after telling the user why nothing was added.
    std::optional<int> CreateCountdown(const QString& title, const WallTime& due);
    // Runs the countdown editor on `id` and shows what it stored.
    void EditCountdown(int id);

    // "开始": a countdown of the quick bar's length from now.
    void OnStart();
    // "指定": a countdown with an end picked in the editor.
    void OnSpecify();
    // A click in the list on row `nItem` (-1: none).
    void OnListClick(int nItem);

    velmora::controls::CListCtrlCn* list() const { return m_pList; }

signals:
    // For the home page, which lists running countdowns too.
    void countdownAdded(int id);
    void countdownChanged(int id);
    void countdownRemoved(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct RowTexts;

    void createQuickBar();
    void resetQuickBar();
    // Total seconds of the four boxes.
    qint64 quickBarSeconds() const;
    void writeRow(int nItem, const RowTexts& texts);
    int insertRow(int id, const RowTexts& texts);
    // Reads the countdown's texts with the task list locked.
    bool readTexts(int id, RowTexts* texts) const;
    // The same, for a task of the list the caller holds locked.
    static RowTexts textsOf(const CClockCountDown& task);
    // Shows the countdowns that the scheduler refreshed since the last call.
    void refreshPending();
    // On the scheduler's thread: notes the ID for the next refresh.
    void onCountdownRefreshed(int id);
    // The countdown ID of row `nItem`; nothing when there is no such row.
    std::optional<int> idOfRow(int nItem) const;
    void rebuildRowIndex();
    void showStoredCountdown(int id, bool added);

    CClockManager& m_manager;
    TaskEditorOpener* m_opener = nullptr;
    QLineEdit* m_pTitle = nullptr;
    QLabel* m_pMarker = nullptr;
    QComboBox* m_pDays = nullptr;
    QComboBox* m_pHours = nullptr;
    QComboBox* m_pMinutes = nullptr;
    QComboBox* m_pSeconds = nullptr;
    velmora::controls::CButtonEx* m_pStart = nullptr;
    velmora::controls::CButtonEx* m_pSpecify = nullptr;
    velmora::controls::CListCtrlCn* m_pList = nullptr;
    // Row of each ID; checked before use, rebuilt when rows moved (sorting,
    // deletion).
    QHash<int, int> m_rowOfId;
    bool m_bLoadPending = false;
    // IDs the scheduler reported since the last refresh (any thread).
    std::mutex m_pendingMutex;
    QSet<int> m_pendingRefresh;
};
