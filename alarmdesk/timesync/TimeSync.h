#pragma once

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "alarmdesk/timesync/ClockSetter.h"
#include "alarmdesk/timesync/TimeQuery.h"

namespace velmora::timesync {

// How one sync ended.
struct SyncOutcome {
    enum class Status {
        Synced,        // the clock was set to the server's time
        CannotSend,    // see QueryResult
        TimedOut,      //
        BadReply,      //
        ClockRefused,  // the server replied; the system did not set the clock
    };
    Status status = Status::CannotSend;
    QString reason;  // empty when Synced
    ServerTime serverTime;
    QDateTime before;  // local time before the clock was set (when it was tried)
    QDateTime after;   // local time after it was set (Synced only)

    bool ok() const { return status == Status::Synced; }
};

// Runs syncs, each on a thread of its own: asks the server, then sets the
// clock to the server's transmit time (no round-trip correction). finished()
// follows on this object's thread; every outcome is also logged. A sync still
// running when this object goes away finishes silently.
class TimeSync final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeSync)

public:
    struct Options {
        TimeServer server;
        std::chrono::milliseconds timeout = kReplyTimeout;
        std::shared_ptr<ClockSetter> setter;  // required
        std::function<QDateTime()> now;       // local time; the system's when empty
    };

    explicit TimeSync(QObject* parent = nullptr);
    ~TimeSync() override;

    void start(Options options);
    // Runs one sync on the calling thread.
    static SyncOutcome run(const Options& options);

signals:
    void finished(const velmora::timesync::SyncOutcome& outcome);

private:
    struct Mailbox;
    std::shared_ptr<Mailbox> m_mailbox;
};

}  // namespace velmora::timesync
