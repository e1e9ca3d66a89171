/*
 * Declares the alarm task, which adds a content text to the base clock and overrides firing,
 * loading, completing and postponing.
 */
#pragma once

#include "alarmdesk/engine/CBaseClock.h"

// Shows a reminder window and rings.
class CClockAlarm final : public CBaseClock {
public:
    using CBaseClock::CBaseClock;

    void Execute() override;
    void LoadFromRecord(const RecordSet& record) override;
    void Complete() override;
    void Delay(int minutes) override;

    const QString& content() const { return m_strContent; }

private:
    QString m_strContent;
};
