#pragma once

#include <atomic>

#include "alarmdesk/engine/CBaseClock.h"

// A countdown to `stopDate()`, set at `begin()`. Its texts tell the remaining
// and the total time: the full form ("1天2时3分4秒") after a load, the shortest
// form ("3分4秒") once the per-second passes run.
//
// The pass only records numbers; the texts are built when asked for, so they
// may be read from the UI thread while the scheduler runs.
class CClockCountDown final : public CBaseClock {
public:
    using CBaseClock::CBaseClock;

    void Execute() override;
    // "[倒计时]" + title, "开始时间: " + schedule text, "总时长: " + total text.
    QStringList DrawInfo() const override;
    void LoadFromRecord(const RecordSet& record) override;
    // Refreshes both texts (reporting them while the countdown runs), then
    // matches its end moment.
    int IsTimeUp(const MatchContext& context) override;
    using CBaseClock::IsTimeUp;
    // Deletes the row only: the countdown stays listed, expired, until deleted.
    void Complete() override;
    // Moves the end moment by the time since it fell due plus `minutes`.
    void Delay(int minutes) override;

    const WallTime& begin() const { return m_dtBegin; }
    QString remainText() const;  // or "已到期"
    // Ran out at some moment, postponed since or not.
    bool hasRunOut() const { return m_expired || hasFallenDue(); }
    QString totalText() const;

private:
    void setRemain(qint64 seconds, bool perSecond);

    WallTime m_dtBegin = WallTime::zero();
    std::atomic<qint64> m_remainSeconds{0};
    std::atomic<qint64> m_totalSeconds{0};
    std::atomic<bool> m_expired{false};
    std::atomic<bool> m_shortForms{false};  // a pass has run since the load
};
