/*
 * Runs real timers and checks that they tick, pause, respect the limit on their number and fall
 * silent once stopped or destroyed. Ticks arrive on a thread other than the test's, so the
 * listeners record them in atomics that the tests poll through waitUntil. The number of running
 * timers is shared by the whole process, so each test ends by checking that it is back to zero;
 * one left over would upset the counts of the next.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "shared/platform/CMMTimers.h"
#include "shared/platform/CTimeAgent.h"

using namespace std::chrono_literals;
using velmora::platform::CMMTimers;
using velmora::platform::CTimeAgent;
using velmora::platform::CTimerListener;

namespace {

// Gives up silently after ten seconds, so a condition that matters needs its own check afterwards.
void waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
}

// Counts its ticks the way the stopwatch does and notes the thread they arrive on.
class CountingAgent final : public CTimeAgent {
public:
    // Stops here, not just in the base class, because the atomics below are gone once this
    // destructor is done and a tick must not reach them.
    ~CountingAgent() override { StopTimer(); }

    void OnTimer(int timerId) override {
        m_lastId = timerId;
        m_thread = std::this_thread::get_id();
        m_nElapsedMs += kPeriod.count();
        // Raised last, so whoever sees the new count also sees the ID and thread of that tick.
        ++m_ticks;
    }

    std::atomic<int> m_ticks{0};
    std::atomic<int> m_lastId{0};
    std::atomic<std::thread::id> m_thread;
};

class SlowListener final : public CTimerListener {
public:
    void OnTimer(int) override {
        m_inside = true;
        if (m_afterStop) {
            ++m_lateTicks;
        }
        // Three times the 10 ms period its test uses, which gives the test time to catch a tick in
        // progress.
        std::this_thread::sleep_for(30ms);
        ++m_ticks;
        m_inside = false;
    }

    std::atomic<bool> m_inside{false};
    std::atomic<bool> m_afterStop{false};
    std::atomic<int> m_ticks{0};
    std::atomic<int> m_lateTicks{0};
};

TEST(CMMTimers, StartPauseContinueStopLeavesNothingRunning) {
    CountingAgent agent;
    ASSERT_TRUE(agent.StartTimer());
    EXPECT_TRUE(agent.isRunning());
    EXPECT_EQ(CMMTimers::timerCount(), 1);
    // The same timer again is refused rather than started twice.
    EXPECT_FALSE(agent.StartTimer());
    EXPECT_EQ(CMMTimers::timerCount(), 1);

    waitUntil([&] { return agent.m_ticks >= 5; });
    EXPECT_GE(agent.m_ticks, 5);
    EXPECT_EQ(agent.m_lastId, CTimeAgent::kTimerId);
    EXPECT_NE(agent.m_thread.load(), std::this_thread::get_id());

    agent.StopTimer();  // pause
    const int paused = agent.m_ticks;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(agent.m_ticks, paused);
    EXPECT_EQ(CMMTimers::timerCount(), 0);

    ASSERT_TRUE(agent.StartTimer());  // continue
    waitUntil([&] { return agent.m_ticks >= paused + 3; });
    agent.StopTimer();
    agent.StopTimer();  // not running: changes nothing
    EXPECT_FALSE(agent.isRunning());
    EXPECT_EQ(CMMTimers::timerCount(), 0);
}

TEST(CMMTimers, FiveTimersAtMostInTheProcess) {
    std::vector<std::unique_ptr<CountingAgent>> agents;
    for (int i = 0; i < 6; ++i) {
        agents.push_back(std::make_unique<CountingAgent>());
        // With a limit of five, agents 0 to 4 start and the sixth is refused.
        EXPECT_EQ(agents.back()->StartTimer(), i < CMMTimers::kMaxTimers) << i;
    }
    EXPECT_EQ(CMMTimers::timerCount(), 5);
    EXPECT_FALSE(agents.back()->isRunning());

    // Frees one place, which the agent refused before can now take.
    agents.front()->StopTimer();
    EXPECT_TRUE(agents.back()->StartTimer());
    agents.clear();
    EXPECT_EQ(CMMTimers::timerCount(), 0);
}

TEST(CMMTimers, DestroyingTheOwnerStopsExpiriesBeforeItReturns) {
    SlowListener listener;
    auto owner = std::make_unique<CMMTimers>();
    ASSERT_TRUE(owner->StartTimer(&listener, 7, 10ms));
    waitUntil([&] { return listener.m_inside.load(); });

    owner.reset();  // while an expiry is being delivered
    listener.m_afterStop = true;
    // Cleared at the very end of OnTimer, so false here shows that reset() waited for the running
    // tick.
    EXPECT_FALSE(listener.m_inside);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(listener.m_lateTicks, 0);
    EXPECT_EQ(CMMTimers::timerCount(), 0);
}

TEST(CMMTimers, AListenerMayStopItsOwnTimer) {
    CMMTimers owner;
    struct SelfStopping final : CTimerListener {
        CMMTimers* owner = nullptr;
        std::atomic<int> ticks{0};
        void OnTimer(int timerId) override {
            if (++ticks == 3) {
                // Called from inside the tick itself, so a stop that waited for that tick to end
                // would never return.
                owner->StopTimer(timerId);
            }
        }
    } listener;
    // Set before the timer starts, as a tick uses the pointer.
    listener.owner = &owner;
    ASSERT_TRUE(owner.StartTimer(&listener, 9, 5ms));
    waitUntil([&] { return CMMTimers::timerCount() == 0; });
    EXPECT_FALSE(owner.isRunning(9));
    std::this_thread::sleep_for(30ms);
    // The wait covers six periods of 5 ms, so a timer still running would have counted past 3.
    EXPECT_EQ(listener.ticks, 3);
    EXPECT_EQ(CMMTimers::timerCount(), 0);
}

}  // namespace
