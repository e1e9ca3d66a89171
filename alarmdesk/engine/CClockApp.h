#pragma once

#include "alarmdesk/engine/CBaseClock.h"

// Starts a program or opens a file.
class CClockApp final : public CBaseClock {
public:
    using CBaseClock::CBaseClock;

    // Opens the path; a one-time task then completes (and is destroyed).
    void Execute() override;
    void LoadFromRecord(const RecordSet& record) override;
    void Complete() override;

    const QString& appPath() const { return m_strAppPath; }

private:
    QString m_strAppPath;
};
