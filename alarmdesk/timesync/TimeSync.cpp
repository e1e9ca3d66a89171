/*
 * Runs a sync on a detached thread: query the server, set the clock, log, then hand the outcome
 * back to the owner's thread as finished(). The worker and the TimeSync object share just the
 * mailbox, whose mutex guards the owner pointer. The destructor clears that pointer, after which a
 * worker's outcome is dropped.
 */
#include "alarmdesk/timesync/TimeSync.h"

#include <QLoggingCategory>
#include <mutex>
#include <thread>

#include "shared/platform/ThreadHandOff.h"

namespace velmora::timesync {

namespace {

Q_LOGGING_CATEGORY(lcTimeSync, "velmora.timesync")

SyncOutcome::Status statusOf(QueryResult::Status status) {
    switch (status) {
        case QueryResult::Status::Replied:
            return SyncOutcome::Status::Synced;
        case QueryResult::Status::CannotSend:
            return SyncOutcome::Status::CannotSend;
        case QueryResult::Status::TimedOut:
            return SyncOutcome::Status::TimedOut;
        case QueryResult::Status::BadReply:
            break;
    }
    return SyncOutcome::Status::BadReply;
}

void log(const TimeServer& server, const SyncOutcome& outcome) {
    const QString where = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    if (outcome.ok()) {
        qCInfo(lcTimeSync).noquote()
            << "clock set from" << where << "to"
            << outcome.serverTime.toLocalTime().toString(Qt::ISODateWithMs);
    } else {
        qCWarning(lcTimeSync).noquote() << "sync with" << where << "failed:" << outcome.reason;
    }
}

}  // namespace

// Where a worker leaves its outcome; the owner closes it when it goes away.
struct TimeSync::Mailbox {
    // Guards `owner`, and is held while an outcome is posted.
    std::mutex mutex;
    TimeSync* owner = nullptr;
};

TimeSync::TimeSync(QObject* parent) : QObject(parent), m_mailbox(std::make_shared<Mailbox>()) {
    m_mailbox->owner = this;
}

TimeSync::~TimeSync() {
    // Waits for a worker that is just posting; later ones find no owner.
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->owner = nullptr;
}

SyncOutcome TimeSync::run(const Options& options) {
    const auto now = options.now ? options.now : [] { return QDateTime::currentDateTime(); };
    const QueryResult reply = queryTime(options.server, options.timeout);
    SyncOutcome outcome;
    outcome.status = statusOf(reply.status);
    outcome.reason = reply.reason;
    outcome.serverTime = reply.time;
    if (outcome.ok()) {
        outcome.before = now();
        // An empty text from the setter means the clock was set. Otherwise the text becomes the
        // reason, `before` stays filled and `after` stays invalid.
        outcome.reason = options.setter->setTime(reply.time.microsecondsSinceEpoch());
        if (outcome.reason.isEmpty()) {
            outcome.after = now();
        } else {
            outcome.status = SyncOutcome::Status::ClockRefused;
        }
    }
    log(options.server, outcome);
    return outcome;
}

void TimeSync::start(Options options) {
    // The thread captures the shared mailbox and its own options but not `this`, and run() is
    // static, so a worker may outlive the object that started it.
    std::thread([mailbox = m_mailbox, options = std::move(options)] {
        const SyncOutcome outcome = run(options);
        // Posted under the lock, so the owner cannot be half destroyed; a
        // pending event dies with its receiver.
        const std::lock_guard lock(mailbox->mutex);
        if (TimeSync* owner = mailbox->owner) {
            velmora::platform::postTo(owner, [owner, outcome] { emit owner->finished(outcome); });
        }
    }).detach();
}

}  // namespace velmora::timesync
