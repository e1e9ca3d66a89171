#pragma once

#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <memory>

#include "alarmdesk/timesync/TimeSync.h"
#include "alarmdesk/timesync/TimeSyncSettings.h"
#include "shared/controls/ClxDialog.h"

class Clock;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "网络校时工具": sets the computer's clock from a time server by hand
// ("手动校时") or every INTERVAL hours, the schedule kept in setting.ini
// (section TIME_UPDATE). Made hidden at start-up, it lives until the program
// ends; closing only hides it and its minute timer keeps the schedule. Syncs
// run on worker threads; one runs at a time, and an automatic sync asked for
// meanwhile follows it.
class CTimingDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTimingDlg)

public:
    static constexpr int TIMER_AUTO_SYNC = 8024;
    static constexpr int kAutoSyncPeriodMs = 60000;

    struct Options {
        QString settingsFile;                                    // setting.ini; required
        const Clock* clock = nullptr;                            // the system clock when null
        std::shared_ptr<velmora::timesync::ClockSetter> setter;  // the system's when null
        std::chrono::milliseconds timeout = velmora::timesync::kReplyTimeout;
    };

    // Reads the settings and, when the automatic sync is on and due, starts it.
    explicit CTimingDlg(Options options, QWidget* parent = nullptr);
    ~CTimingDlg() override;

    void StartSync(bool bAuto);
    // After an automatic sync: LAST_TIME = now, the next sync one interval on.
    void RecordAutoSync(const velmora::timesync::SyncOutcome& outcome);
    // TIMER_AUTO_SYNC, every minute.
    void OnAutoSyncTimer();

    int interval() const { return m_nInterval; }
    QDateTime nextSync() const { return m_dtNextSync; }
    bool isSyncing() const { return m_bSyncing; }
    bool isAutoSyncTimerActive() const { return m_autoSyncTimer.isActive(); }

signals:
    // A sync has ended and its lines are shown.
    void syncFinished(bool bAuto, bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void OnAutoCheck(bool checked);
    void OnSave();
    void onSyncFinished(bool bAuto, const velmora::timesync::SyncOutcome& outcome);
    void appendLog(const QString& line);
    void setState(const QString& text);

    Options m_options;
    const Clock& m_clock;
    velmora::timesync::TimeSyncSettings m_settings;
    velmora::timesync::TimeSync m_sync;
    int m_nInterval = velmora::timesync::TimeSyncSettings::kDefaultInterval;
    QDateTime m_dtNextSync;
    QTimer m_autoSyncTimer;
    bool m_bSyncing = false;
    bool m_bRunningAuto = false;
    bool m_bAutoPending = false;

    QPushButton* m_syncButton;
    QPlainTextEdit* m_log;
    QCheckBox* m_autoCheck;
    QLineEdit* m_intervalEdit;
    QPushButton* m_saveButton;
    QLabel* m_state;
};
