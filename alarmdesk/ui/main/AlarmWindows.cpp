/*
 * Answers the main window's signals by opening alert, missed-task and calendar windows, and keeps
 * the tray tip in step with them. The windows are tracked through QPointers, which turn null when
 * a window is destroyed. Placement, stacking and the waiting count all start from the list of
 * visible alerts, so a new alert has to join m_alerts to be counted.
 */
#include "alarmdesk/ui/main/AlarmWindows.h"

#include <QGuiApplication>
#include <QScreen>

#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/alerts/ReminderPlacement.h"
#include "alarmdesk/ui/main/AlarmTray.h"
#include "alarmdesk/ui/main/CWnlHDlg.h"
#include "alarmdesk/ui/main/CalarmdeskDlg.h"

AlarmWindows::AlarmWindows(CalarmdeskDlg& window, QObject* parent)
    : QObject(parent), m_window(window) {
    // Direct: the scheduler waits while the alert window reads the task.
    connect(&window, &CalarmdeskDlg::alertRequested, this, &AlarmWindows::showAlert,
            Qt::DirectConnection);
    connect(&window, &CalarmdeskDlg::missedTasksPending, this, &AlarmWindows::showMissedTasks);
    connect(&window, &CalarmdeskDlg::perpetualCalendarRequested, this, &AlarmWindows::showCalendar);
}

AlarmWindows::~AlarmWindows() {
    delete m_pCalendar.data();
    // Goes through m_alerts rather than alerts(), so hidden windows are deleted too. The destroyed
    // signals only queue a tip update, which leaves the list unchanged during the loop.
    for (const QPointer<CShowWarmDlg>& alert : m_alerts) {
        delete alert.data();
    }
}

void AlarmWindows::showAlert(int id) {
    // The new alert joins m_alerts only after ShowFor returns, so a placement worked out during
    // that call does not count the window itself as an obstacle.
    CShowWarmDlg* alert = CShowWarmDlg::ShowFor(
        id, m_window.clockManager(), m_window.taskActions(), [this](const QSize& size) {
            return placement().nextAlert(size, alertAreas(),
                                         m_pMissed ? m_pMissed->geometry() : QRect());
        });
    if (alert == nullptr) {
        return;
    }
    m_alerts.append(alert);
    connect(alert, &QObject::destroyed, this, &AlarmWindows::updateTrayTipLater);
    updateTrayTip();
}

void AlarmWindows::showMissedTasks() {
    // Tasks missed while the window is open join its list.
    if (m_pMissed) {
        m_pMissed->AddNewRows();
        m_pMissed->raise();
        raiseCoveredAlerts();
        return;
    }
    // The result may be null, in which case there is nothing to connect or restack.
    m_pMissed = CLostTaskDlg::ShowIfAny(m_window.clockManager(), [this](const QSize& size) {
        return placement().clearOf(size, alertAreas());
    });
    if (m_pMissed) {
        connect(m_pMissed, &CLostTaskDlg::unreadCountChanged, this, &AlarmWindows::updateTrayTip);
        connect(m_pMissed, &QObject::destroyed, this, &AlarmWindows::updateTrayTipLater);
        raiseCoveredAlerts();
    }
    updateTrayTip();
}

CLostTaskDlg* AlarmWindows::missedTasks() const {
    return m_pMissed;
}

QList<CShowWarmDlg*> AlarmWindows::alerts() const {
    QList<CShowWarmDlg*> open;
    for (const QPointer<CShowWarmDlg>& alert : m_alerts) {
        // A closed window can exist for a while until its deferred deletion; the visibility test
        // keeps it out of the count and the placement.
        if (alert && alert->isVisible()) {
            open.append(alert);
        }
    }
    return open;
}

int AlarmWindows::waitingCount() const {
    // Two visible alerts and three unread missed tasks give 5; without a missed-task window its
    // share is 0.
    return int(alerts().size()) + (m_pMissed ? m_pMissed->unreadCount() : 0);
}

ReminderPlacement AlarmWindows::placement() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ReminderPlacement(screen ? screen->availableGeometry() : QRect());
}

QList<QRect> AlarmWindows::alertAreas() const {
    QList<QRect> areas;
    for (const CShowWarmDlg* alert : alerts()) {
        areas.append(alert->frameGeometry());
    }
    return areas;
}

// Needs m_pMissed to be set; showMissedTasks checks that before both calls.
void AlarmWindows::raiseCoveredAlerts() {
    for (CShowWarmDlg* alert : alerts()) {
        if (alert->frameGeometry().intersects(m_pMissed->frameGeometry())) {
            // Restacks only: the keyboard stays with the window the user types in.
            alert->raise();
        }
    }
}

void AlarmWindows::updateTrayTip() {
    // Dead pointers are dropped even when there is no tray, so the list does not grow with each
    // past alert.
    m_alerts.removeIf([](const QPointer<CShowWarmDlg>& alert) { return alert.isNull(); });
    if (AlarmTray* tray = m_window.tray()) {
        tray->setWaitingCount(waitingCount());
    }
}

void AlarmWindows::updateTrayTipLater() {
    // Queued so that the count is taken from the event loop, not in the middle of the destructor
    // that emitted the signal.
    QMetaObject::invokeMethod(this, &AlarmWindows::updateTrayTip, Qt::QueuedConnection);
}

void AlarmWindows::showCalendar() {
    // Closing the calendar deletes it and nulls the pointer, so the next request builds a new one;
    // while it is open, the same window comes forward.
    if (m_pCalendar.isNull()) {
        m_pCalendar = new CWnlHDlg(m_window.clock());
        m_pCalendar->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pCalendar->show();
    m_pCalendar->raise();
    m_pCalendar->activateWindow();
}

CWnlHDlg* AlarmWindows::calendar() const {
    return m_pCalendar;
}
