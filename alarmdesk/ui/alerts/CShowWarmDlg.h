#pragma once

#include <QTimer>
#include <functional>

#include "shared/controls/ClxDialog.h"
#include "shared/platform/CSoundPlayer.h"
#include "shared/platform/DesktopNotification.h"

class CBaseClock;
class CClockManager;
class DeliberateKeys;
class TaskActions;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace velmora::web {
class CADShowHDlg;
}

// The reminder window of a due alarm, countdown or warned power-off task: it
// tells what is due, rings for the task's ring length and lets the user finish,
// postpone, silence, end the repetition or cancel a pending power-off.
//
// A task that fell due while the computer slept says how late it is. Each
// window also posts a desktop notification whose actions do what the
// window's buttons do; finishing or postponing withdraws it. The window asks
// for attention (urgency hint) when shown, but never takes the keyboard
// focus: it takes it when the user clicks it or switches to it.
//
// Only a deliberate act ends the task's ring: a click on a button (or the
// caption's close control once the window has been shown for the arming
// time), a notification action, or a key pressed and released after the user
// switched to the window (DeliberateKeys). Esc, the close control and the
// window manager's close finish as "完成" does. Any other close (by the
// program, the session) leaves the task undone: a task still due is listed in
// the missed-task window. A window destroyed without closing (the program
// ending) leaves its task's row as it is.
//
// Modeless, top-most, without a parent, and deleted when closed. It keeps only
// the task's ID and finds the task again through the manager before each use,
// so a task deleted meanwhile is never touched; it changes a task only through
// the manager's locked operations, so the scheduler never sees it half-changed.
class CShowWarmDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CShowWarmDlg)

public:
    static constexpr int kPowerOffTimer = 3026;
    static constexpr int kRingTimer = 3027;
    static constexpr int kTimerPeriodMs = 1000;
    static constexpr int kCountdownStart = 59;
    // Pause between completing the task and powering off.
    static constexpr int kPowerOffDelayMs = 500;

    // Where a window of a given size goes on the screen.
    using Placement = std::function<QPoint(const QSize&)>;

    // Opens and shows the window of task `id`, at the point `place` gives when
    // it is set. Returns null, with nothing shown and nothing rung, when the
    // task is no longer active. `actions` powers off at the end of a warned
    // power-off's countdown; it must outlive the window.
    static CShowWarmDlg* ShowFor(int id, CClockManager& manager, TaskActions& actions,
                                 const Placement& place = {});

    int taskId() const { return m_nID; }
    int countdown() const { return m_nCountdown; }
    int ringTicks() const { return m_nRingTicks; }
    bool isRinging() const { return m_sound.deviceId() != -1; }
    // The sound is on its way (it loads off this thread).
    bool isSoundLoading() const { return m_sound.isLoading(); }
    // "已延迟 N 分钟" and the like; empty for a task on time.
    QString lateText() const;
    // Said when the task's own sound file could not be played; empty otherwise.
    QString soundNote() const;
    const velmora::platform::DesktopNotification& notification() const { return m_notification; }
    const QTimer& timer(int nIDEvent) const;
    const DeliberateKeys& keys() const { return *m_pKeys; }

    // One tick of timer `nIDEvent` (kPowerOffTimer or kRingTimer); the timers
    // call it every second, tests call it directly.
    void OnTimer(int nIDEvent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;
    void OnCaptionButtonClicked(int nIndex) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CShowWarmDlg(int id, CClockManager& manager, TaskActions& actions);

    void buildControls();
    // No default button, a first focus that does nothing, keys only on purpose.
    void setUpDeliberateActs();
    // Fills the window from the task; false when the task is not active.
    bool OnInitDialog();
    void startWebPanel();
    // Builds the window's web panel once alerts have stopped opening for a
    // moment, so that many alerts opening together are all on screen first.
    static void queueWebPanel(CShowWarmDlg* window);
    void postNotification(const CBaseClock& task);
    void OnNotificationAction(const QString& key);
    void playTaskSound(const CBaseClock& task);
    void OnSoundStarted();
    // "完成" / "取消", Esc and the close control.
    void OnFinish();
    // Completes the task when finishing ends it: one-time, or "结束循环" ticked.
    void completeIfDone();
    // Lists the task as missed when it is still due.
    void leaveUndone();
    void OnDelay();
    void OnMute();
    void OnRingTick();
    void OnPowerOffTick();
    void powerOffNow();

    const int m_nID;
    CClockManager& m_manager;
    TaskActions& m_actions;
    int m_nCountdown = kCountdownStart;
    int m_nRingTicks = 0;
    int m_nPowerOffType = 0;
    // Set once the window closes by its own act (finished, postponed, its
    // task gone, the power-off sent); any other close leaves the task undone.
    bool m_bEnded = false;
    // Set while the power-off is under way: the window stays until it is sent.
    bool m_bPoweringOff = false;
    // Set once the window has been painted the first time.
    bool m_bPainted = false;
    velmora::platform::CSoundPlayer m_sound;
    QTimer m_powerOffTimer;
    QTimer m_ringTimer;
    velmora::platform::DesktopNotification m_notification;

    QLabel* m_pName = nullptr;          // 1040
    QLabel* m_pSchedule = nullptr;      // 1055
    QLabel* m_pLate = nullptr;          // how late, for a task fired after sleep
    QLabel* m_pSoundNote = nullptr;     // the built-in sound replaces the task's own
    QTextEdit* m_pContent = nullptr;    // 1022
    QGroupBox* m_pPanelArea = nullptr;  // 1056
    QLabel* m_pCountdown = nullptr;     // 1039
    QPushButton* m_pFinish = nullptr;   // 1035
    QPushButton* m_pMute = nullptr;     // 1036
    QCheckBox* m_pEndRepeat = nullptr;  // 1037
    QPushButton* m_pDelay = nullptr;    // 1034
    QComboBox* m_pSnooze = nullptr;     // 1038
    velmora::web::CADShowHDlg* m_pPanel = nullptr;
    DeliberateKeys* m_pKeys = nullptr;
};
