/*
 * Turns the due moments of the tasks marked to wake the computer into a single request to the wake
 * helper. Manager signals and a minute timer lead to update(), which only restarts a short timer;
 * its timeout runs send(), which computes the wanted moment and asks the helper when it differs
 * from the one last answered. One request is outstanding at a time, and its answer runs update()
 * again.
 */
#include "alarmdesk/engine/WakeScheduler.h"

#include <QDateTime>
#include <mutex>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/NextDue.h"
#include "shared/platform/IniFile.h"

using velmora::platform::WakeHelperClient;

namespace {
// The helper refuses times over a year ahead.
constexpr qint64 kReachSeconds = 365LL * 24 * 3600;
}  // namespace

WakeScheduler::WakeScheduler(CClockManager& manager, WakeHelperClient helper, QString settingsFile,
                             QObject* parent)
    : QObject(parent),
      m_manager(manager),
      m_helper(std::move(helper)),
      m_settingsFile(std::move(settingsFile)) {
    // A single-shot timer of zero length fires once control is back in the event loop, so a burst
    // of signals restarts one timer and ends in one send().
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &WakeScheduler::send);
    m_recheck.setInterval(kRecheckMs);
    connect(&m_recheck, &QTimer::timeout, this, &WakeScheduler::update);
    m_recheck.start();
    for (auto changed : {&CClockManager::taskAdded, &CClockManager::taskDeleted,
                         &CClockManager::taskChanged, &CClockManager::taskDue}) {
        connect(&m_manager, changed, this, &WakeScheduler::update);
    }
    for (auto ended : {&CClockManager::taskCompleted, &CClockManager::taskPostponed}) {
        connect(&m_manager, ended, this, &WakeScheduler::update);
    }
}

const QString& WakeScheduler::settingsSection() {
    static const QString section = QStringLiteral("alarmdesk");
    return section;
}

const QString& WakeScheduler::newAlarmsKey() {
    static const QString key = QStringLiteral("wake_new_alarms");
    return key;
}

bool WakeScheduler::wakesNewAlarms() const {
    return velmora::platform::IniFile(m_settingsFile)
               .intValue(settingsSection(), newAlarmsKey(), 0) != 0;
}

std::optional<qint64> WakeScheduler::wantedWakeTime() const {
    const QSet<int> waking = m_manager.store().ReadWakingTasks();
    if (waking.isEmpty()) {
        return std::nullopt;
    }
    const QDateTime nowTime = m_manager.clock().now();
    const WallTime now = WallTime::fromDateTime(nowTime);
    std::optional<WallTime> earliest;
    {
        // The scan reads tasks through pointers, so the list stays locked until it ends; the store
        // was read before, outside the lock.
        const std::lock_guard lock(m_manager.listMutex());
        for (const CBaseClock* task : m_manager.ActiveTasks()) {
            if (!waking.contains(task->id())) {
                continue;
            }
            if (const std::optional<WallTime> due = nextDueOf(*task, now);
                due && (!earliest || *due < *earliest)) {
                earliest = due;
            }
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    // With a lead of 60, a task due at second 1000 gives 940 when it is 900 now. At 970 that
    // moment has passed, so the next second, 971, is used instead.
    const qint64 nowSeconds = nowTime.toSecsSinceEpoch();
    const qint64 wake =
        std::max(earliest->toDateTime().toSecsSinceEpoch() - kLeadSeconds, nowSeconds + 1);
    // Too far ahead counts as nothing wanted; the minute timer finds the task again once it is
    // within reach.
    if (wake - nowSeconds > kReachSeconds) {
        return std::nullopt;
    }
    return wake;
}

void WakeScheduler::update() {
    m_coalesce.start();
}

void WakeScheduler::send() {
    if (m_pending) {
        // Worked out again once the answer is in.
        return;
    }
    // Zero stands for "clear the alarm" from here on, in m_asked and m_pending too.
    const qint64 wanted = wantedWakeTime().value_or(0);
    // The same time is not asked for twice, also after a refusal (the user
    // is not asked to authorise again every minute). Before the first
    // request, nothing wanted means nothing to ask: the helper is left alone
    // for a user who does not use the option.
    if (m_asked ? *m_asked == wanted : wanted == 0) {
        return;
    }
    m_pending = wanted;
    m_helper.setWakeTime(wanted, this, [this](const WakeHelperClient::Answer& answer) {
        m_lastOutcome = answer.outcome;
        if (answer.outcome != WakeHelperClient::Outcome::Done) {
            qWarning("cannot set the wake alarm: %s", qPrintable(answer.detail));
        }
        // Recorded before update() runs, so the following send() finds nothing to ask unless the
        // wanted time has changed.
        m_asked = m_pending;
        m_pending.reset();
        emit helperAnswered();
        // Tasks may have changed while the helper answered.
        update();
    });
}

QString WakeScheduler::problem() const {
    if (m_lastOutcome) {
        return WakeHelperClient::explanation(*m_lastOutcome);
    }
    return m_helper.isInstalled()
               ? QString()
               : WakeHelperClient::explanation(WakeHelperClient::Outcome::NotInstalled);
}
