#include "alarmdesk/ui/main/AlarmWindows.h"

#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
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
}

void AlarmWindows::showAlert(int id) {
    CShowWarmDlg::ShowFor(id, m_window.clockManager(), m_window.taskActions());
}

void AlarmWindows::showMissedTasks() {
    // Tasks missed while the window is open join its list.
    if (m_pMissed) {
        m_pMissed->AddNewRows();
        m_pMissed->raise();
        return;
    }
    m_pMissed = CLostTaskDlg::ShowIfAny(m_window.clockManager());
}

CLostTaskDlg* AlarmWindows::missedTasks() const {
    return m_pMissed;
}

void AlarmWindows::showCalendar() {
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
