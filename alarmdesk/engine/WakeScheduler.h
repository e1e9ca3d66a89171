#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "shared/platform/WakeHelperClient.h"

class CClockManager;

// Keeps the real-time clock's wake alarm at the earliest coming due moment of
// the tasks marked to wake the computer, through the system's wake helper,
// and clears it when none needs it. It works out the moment again whenever
// the manager reports a change or a firing, and once a minute (a task due
// more than a year ahead comes into reach, the clock was changed).
//
// Lives on the manager's thread.
class WakeScheduler final : public QObject {
    Q_OBJECT
public:
    // The computer wakes this much before the task falls due, so that it is
    // up when the task rings.
    static constexpr qint64 kLeadSeconds = 60;
    static constexpr int kRecheckMs = 60 * 1000;

    // `settingsFile`: setting.ini, whose key wake_new_alarms of section
    // alarmdesk says whether new alarms wake the computer (1) or not (0).
    WakeScheduler(CClockManager& manager, velmora::platform::WakeHelperClient helper,
                  QString settingsFile, QObject* parent = nullptr);

    static const QString& settingsSection();  // "alarmdesk"
    static const QString& newAlarmsKey();     // "wake_new_alarms"
    // Whether the editor marks a new alarm to wake the computer.
    bool wakesNewAlarms() const;

    // The moment the next marked task falls due, as the helper is asked to
    // wake the computer (epoch seconds); empty when none is due within the
    // helper's reach.
    std::optional<qint64> wantedWakeTime() const;
    // Works the moment out soon and, when it differs from what the helper was
    // last asked for, asks it; changes coming together are sent once.
    void update();
    // Why waking the computer cannot work, for the user: the helper's last
    // refusal, or that it is not installed; empty when it should work.
    QString problem() const;

signals:
    // The helper answered a request (`problem()` tells how).
    void helperAnswered();

private:
    void send();

    CClockManager& m_manager;
    velmora::platform::WakeHelperClient m_helper;
    const QString m_settingsFile;
    QTimer m_coalesce;
    QTimer m_recheck;
    // The time last asked for and answered (0: clear); empty before the first.
    std::optional<qint64> m_asked;
    std::optional<qint64> m_pending;  // asked for, not yet answered
    std::optional<velmora::platform::WakeHelperClient::Outcome> m_lastOutcome;
};
