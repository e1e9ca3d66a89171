#pragma once

#include <QObject>
#include <QPointer>

class CLostTaskDlg;
class CalarmdeskDlg;
class CWnlHDlg;

// Opens the windows the main window asks for: an alert window for each due
// task, the missed-task window after start-up and the one perpetual calendar.
// The alert and missed-task windows delete themselves when closed.
class AlarmWindows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmWindows)

public:
    // `window` must outlive this object.
    explicit AlarmWindows(CalarmdeskDlg& window, QObject* parent = nullptr);
    ~AlarmWindows() override;

    CWnlHDlg* calendar() const;
    // The missed-task window while it is open.
    CLostTaskDlg* missedTasks() const;

private:
    void showAlert(int id);
    void showMissedTasks();
    void showCalendar();

    CalarmdeskDlg& m_window;
    QPointer<CWnlHDlg> m_pCalendar;
    QPointer<CLostTaskDlg> m_pMissed;
};
