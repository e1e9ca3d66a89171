#pragma once

#include <mutex>
#include <vector>

#include "alarmdesk/timesync/ClockSetter.h"

// A clock setter that only remembers what it was asked (from any thread) and
// refuses with `refusal` when one is given.
class RecordingSetter final : public velmora::timesync::ClockSetter {
public:
    explicit RecordingSetter(QString refusal = {}) : m_refusal(std::move(refusal)) {}

    QString setTime(qint64 microseconds) override {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(microseconds);
        return m_refusal;
    }
    std::vector<qint64> calls() const {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    QString m_refusal;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_calls;
};
