#pragma once

#include <QMutex>

#include "alarmdesk/engine/Clock.h"

// A clock that shows what it was set to; safe to set from one thread and read
// from another.
class ManualClock final : public Clock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    QDateTime now() const override;
    void set(const QDateTime& moment);
    void advance(qint64 seconds);

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};
