#pragma once

#include "alarmdesk/engine/CBaseClock.h"

// Shuts down, restarts or logs off; with a warning it opens the reminder window
// `m_nBringForward` minutes early instead.
class CClockPowerOff final : public CBaseClock {
public:
    using CBaseClock::CBaseClock;

    void Execute() override;
    void LoadFromRecord(const RecordSet& record) override;
    int IsTimeUp(const MatchContext& context) override;
    using CBaseClock::IsTimeUp;
    void Complete() override;
    void Delay(int minutes) override;
    qint64 leadSeconds() const override { return qint64(m_nBringForward) * 60; }
    // "[关机]", "[重启]" or "[注销]".
    QString KindName() const override;

    const QString& content() const { return m_strContent; }
    int bringForward() const { return m_nBringForward; }
    int powerOffType() const { return m_nPowerOffType; }

private:
    QString m_strContent;
    int m_nBringForward = 0;
    int m_nPowerOffType = 0;
};
