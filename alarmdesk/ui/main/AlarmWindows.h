#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class CLostTaskDlg;
class CShowWarmDlg;
class CalarmdeskDlg;
class CWnlHDlg;
class ReminderPlacement;

// Opens the windows the main window asks for: an alert window for each due
// task, the missed-task window after start-up and the one perpetual calendar.
// The alert and missed-task windows delete themselves when closed.
//
// Reminders never hide each other: alerts cascade over the screen's work
// area, the missed-task window goes where it covers none of them (and stays
// below any it cannot avoid), and the tray's tip counts what waits.
class AlarmWindows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmWindows)

public:
    // `window` must outlive this object.
    explicit AlarmWindows(CalarmdeskDlg& window, QObject* parent = nullptr);
    // Alert windows still open go without touching their tasks.
    ~AlarmWindows() override;

    CWnlHDlg* calendar() const;
    // The missed-task window while it is open.
    CLostTaskDlg* missedTasks() const;
    // The alert windows open now, oldest first.
    QList<CShowWarmDlg*> alerts() const;
    // Alert windows plus unread missed tasks.
    int waitingCount() const;

private:
    void showAlert(int id);
    void showMissedTasks();
    void showCalendar();
    // The work area of the screen reminders open on.
    ReminderPlacement placement() const;
    QList<QRect> alertAreas() const;
    // Alerts the missed-task window could not avoid come back on top of it.
    void raiseCoveredAlerts();
    void updateTrayTip();
    // Once the event loop has dropped a window that is going.
    void updateTrayTipLater();

    CalarmdeskDlg& m_window;
    QPointer<CWnlHDlg> m_pCalendar;
    QPointer<CLostTaskDlg> m_pMissed;
    QList<QPointer<CShowWarmDlg>> m_alerts;
};
