#pragma once

#include "alarmdesk/engine/CBaseClock.h"

// A countdown to `stopDate()`, set at `begin()`. Its texts tell the remaining
// and the total time.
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
    const QString& remainText() const { return m_strRemain; }
    const QString& totalText() const { return m_strTotal; }

private:
    // The remaining-time text: the full form at load, the shortest form in
    // the per-second passes.
    void setRemain(qint64 seconds, bool perSecond);

    WallTime m_dtBegin = WallTime::zero();
    QString m_strRemain;
    QString m_strTotal;
    QString m_totalShort;  // the per-second form of m_strTotal
};
