#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>

#include "shared/platform/ProgramStarter.h"

class AnalogClock;
class CClockManager;
class CTaskListPage;
class QFrame;
namespace taskrows {
struct TaskRow;
}
namespace velmora::controls {
class CListCtrlCn;
}
namespace velmora::web {
class CADShowHDlg;
class CWeatherHDlg;
}  // namespace velmora::web

// The "首页" tab: a clock above the maker's news panel on the left, every
// active task of every kind on the right above the weather strip. A double
// click on a task opens its editor through the page of its kind.
class CFirstPageDlg final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFirstPageDlg)

public:
    static constexpr int TIMER_AD_RELOAD = 7025;
    static constexpr int kAdReloadMs = 60000;
    static constexpr int kWeatherHeight = 26;
    static constexpr int kWeatherWidth = 310;
    static constexpr int kBottomGap = 25;

    explicit CFirstPageDlg(CClockManager& manager, QWidget* parent = nullptr);
    ~CFirstPageDlg() override;

    // Row operations.
    void LoadAll();
    // LoadAll now when the page is on show, else when it is first shown (a
    // start in the tray shows no page). Until then rows are neither added nor
    // changed, since the load reads the tasks as they are then.
    void LoadAllWhenShown();
    // Appends the row of the active task `id`; nothing when it is not active.
    void InsertRow(int id);
    // Rewrites the row of the active task `id`, or appends it when absent.
    void UpdateRow(int id);
    void RemoveRow(int id);

    // The page that changes tasks of `clockType` (alarms, programs, power-offs).
    void setTaskPage(int clockType, CTaskListPage* page);
    // How the date and time settings are started (tests); detached by default.
    void setSettingsLauncher(velmora::platform::ProgramStarter::Launcher launcher);

    // A double click on task `id`'s row (no item: -1).
    void OnListDoubleClick(int nItem);
    // The clock's double click.
    void OpenDateTimeSettings();
    // Every TIMER_AD_RELOAD tick: the ad panel reloads once a night.
    void OnTimer(int nIDEvent);
    // The minute after 01:00 of the nightly reload; -1 until the first tick.
    static int reloadMinute();

    velmora::controls::CListCtrlCn* list() const { return m_pList; }
    AnalogClock* clockFace() const { return m_pClock; }
    velmora::web::CADShowHDlg* adPanel() const { return m_pAdPanel; }
    velmora::web::CWeatherHDlg* weatherStrip() const { return m_pWeather; }
    const QTimer& adReloadTimer() const { return m_adReload; }

signals:
    // A countdown's row was double-clicked: its page should edit it.
    void editCountDownRequested(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void appendRow(const taskrows::TaskRow& row);
    void onTaskDue(int id);

    CClockManager& m_manager;
    AnalogClock* m_pClock;
    QFrame* m_pVLine;
    QFrame* m_pHLine;
    velmora::controls::CListCtrlCn* m_pList;
    velmora::web::CADShowHDlg* m_pAdPanel;
    velmora::web::CWeatherHDlg* m_pWeather;
    QTimer m_adReload;
    std::array<QPointer<CTaskListPage>, 5> m_taskPages;  // by clock type
    bool m_bLoadPending = false;
    velmora::platform::ProgramStarter::Launcher m_launcher;
};
