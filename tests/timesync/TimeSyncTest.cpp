/*
 * Checks the whole sync, from asking a UdpResponder to handing the time to a clock setter, and the
 * rules for when the next sync is due. A RecordingSetter stands in for the system clock, so the
 * tests see which times would have been set and can have the setter refuse. TimeSync::start
 * reports through the finished signal, which needs a running event loop, while TimeSync::run
 * returns its outcome directly. The schedule test is pure date arithmetic with a fixed now.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <optional>

#include "RecordingSetter.h"
#include "UdpResponder.h"
#include "alarmdesk/timesync/SyncSchedule.h"
#include "alarmdesk/timesync/TimeSync.h"
#include "support/Wait.h"

using namespace velmora::timesync;
using namespace std::chrono_literals;
using SyncStatus = SyncOutcome::Status;

namespace {

TimeSync::Options options(quint16 port, std::shared_ptr<ClockSetter> setter) {
    TimeSync::Options o;
    o.server = {QStringLiteral("127.0.0.1"), port};
    o.timeout = 1000ms;
    // The setter is shared: the test keeps its own pointer and reads the recorded calls after the
    // sync has run.
    o.setter = std::move(setter);
    return o;
}

TEST(TimeSyncTest, SetsTheClockToTheServersTimeOnAWorker) {
    UdpResponder server(UdpResponder::reply(kNtp2100, 0x80000000u));
    auto setter = std::make_shared<RecordingSetter>();
    TimeSync sync;
    std::optional<SyncOutcome> outcome;
    QObject::connect(&sync, &TimeSync::finished, &sync, [&](const SyncOutcome& o) { outcome = o; });
    sync.start(options(server.port(), setter));
    EXPECT_FALSE(outcome.has_value());  // nothing happens on the caller's thread
    ASSERT_TRUE(velmora::test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->status, SyncStatus::Synced);
    // 4102444800 s plus the half second of the fraction, in microseconds. The single element also
    // shows that the clock is set only once.
    EXPECT_EQ(setter->calls(), std::vector<qint64>{4102444800500000});
    EXPECT_TRUE(outcome->before.isValid());
    EXPECT_TRUE(outcome->after.isValid());
}

TEST(TimeSyncTest, NothingClaimsSuccessWhenTheSystemRefuses) {
    UdpResponder server(UdpResponder::reply(kNtp2100, 0));
    auto setter = std::make_shared<RecordingSetter>(QStringLiteral("没有设置系统时间的权限"));
    const SyncOutcome outcome = TimeSync::run(options(server.port(), setter));
    EXPECT_EQ(outcome.status, SyncStatus::ClockRefused);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.reason, QStringLiteral("没有设置系统时间的权限"));
    // The refused clock has no time after setting, so `after` stays invalid.
    EXPECT_FALSE(outcome.after.isValid());
}

TEST(TimeSyncTest, ARefusedReplyLeavesTheClockAlone) {
    // Stratum 0 spoils the reply although its time is fine, so the setter must not be reached.
    UdpResponder server(UdpResponder::reply(kNtp2100, 0, 0));
    auto setter = std::make_shared<RecordingSetter>();
    const SyncOutcome outcome = TimeSync::run(options(server.port(), setter));
    EXPECT_EQ(outcome.status, SyncStatus::BadReply);
    EXPECT_TRUE(setter->calls().empty());
}

TEST(TimeSyncTest, AnOutcomeAfterTheOwnerIsGoneIsDropped) {
    UdpResponder server(UdpResponder::reply(kNtp2100, 0));
    auto setter = std::make_shared<RecordingSetter>();
    {
        TimeSync sync;
        sync.start(options(server.port(), setter));
    }
    // The sync goes on to the setter although its TimeSync is gone, which is why server and setter
    // live outside the block.
    ASSERT_TRUE(velmora::test::waitUntil([&] { return !setter->calls().empty(); }));
    // Keeps events running a little longer, so that an outcome delivered late to the destroyed
    // owner would show up within this test.
    velmora::test::spinFor(50);
}

TEST(SyncScheduleTest, StartAndMinuteChecks) {
    const QDateTime now(QDate(2024, 3, 10), QTime(12, 0));
    struct Case {
        const char* lastTime;
        int interval;
        bool atStart;
        bool atCheck;
    };
    // With 24 hours, 10:00 today gives a next sync 22 hours ahead, so nothing is due. The last
    // sync on 12 March gives 13 March 12:00, 72 hours ahead; that is more than one interval, so
    // the minute check syncs although the start check does not. Empty or unreadable times count as
    // due in both.
    const Case cases[] = {
        {"", 24, true, true},
        {"2024-03-09 06:00:00", 24, true, true},    // 30 hours ago
        {"2024-03-10 10:00:00", 24, false, false},  // 2 hours ago
        {"2024-03-12 12:00:00", 24, false, true},   // the clock was set back two days
        {"2024-03-10 11:59:00", 0, true, true},     // interval 0: due a minute later
        {"yesterday", 24, true, true},
        {"2024-13-01 00:00:00", 24, true, true},
    };
    for (const Case& c : cases) {
        const QDateTime next = nextSyncAfter(QString::fromLatin1(c.lastTime), c.interval);
        EXPECT_EQ(dueAtStart(next, now), c.atStart) << c.lastTime;
        EXPECT_EQ(dueAtCheck(next, now, c.interval), c.atCheck) << c.lastTime;
    }
    EXPECT_EQ(nextSyncAfter(QStringLiteral("2024-03-10 10:00:00"), 24),
              QDateTime(QDate(2024, 3, 11), QTime(10, 0)));
}

}  // namespace
