#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <vector>

#include "support/Wait.h"
#include "velreader/frame/SaveThrottle.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

class SaveThrottleTest : public ::testing::Test {
protected:
    static constexpr int kDelayMs = 300;

    qint64 since() const { return m_clock.elapsed(); }

    QElapsedTimer m_clock;
    std::vector<qint64> m_saves;  // when each save ran
    SaveThrottle m_throttle{[this] { m_saves.push_back(since()); }, kDelayMs};
};

TEST_F(SaveThrottleTest, TheFirstChangeIsSavedFromTheEventLoopAndAStreamOnceADelay) {
    m_clock.start();
    m_throttle.changed();
    EXPECT_TRUE(m_saves.empty());  // never inside the change itself
    EXPECT_TRUE(m_throttle.isDue());
    ASSERT_TRUE(waitUntil([&] { return m_saves.size() == 1; }, 1000));
    EXPECT_LT(m_saves[0], kDelayMs);

    // A change every 20 ms for a while: a save a delay after the one before.
    while (since() < m_saves[0] + 3 * kDelayMs - 50) {
        m_throttle.changed();
        spinFor(20);
    }
    const qint64 lastChange = since();
    ASSERT_TRUE(waitUntil([&] { return !m_throttle.isDue(); }, 1000));
    ASSERT_EQ(m_saves.size(), 4u);
    for (size_t k = 1; k < m_saves.size(); ++k) {
        EXPECT_GE(m_saves[k] - m_saves[k - 1], kDelayMs - 2) << k;
    }
    EXPECT_LE(m_saves.back() - lastChange, kDelayMs);
    spinFor(2 * kDelayMs);
    EXPECT_EQ(m_saves.size(), 4u);  // nothing changed since
}

TEST_F(SaveThrottleTest, ASaveByOtherMeansTakesTheDueOneAway) {
    m_clock.start();
    m_throttle.changed();
    m_throttle.saved();
    EXPECT_FALSE(m_throttle.isDue());
    spinFor(50);
    EXPECT_TRUE(m_saves.empty());

    // It counts as the last save: the next change waits the delay.
    m_throttle.changed();
    ASSERT_TRUE(waitUntil([&] { return m_saves.size() == 1; }, 1000));
    EXPECT_GE(m_saves[0], kDelayMs - 2);
}

}  // namespace
