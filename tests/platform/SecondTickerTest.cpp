/*
 * Checks the delay to the next second, and on the real clock that the shared ticker runs while
 * connected and falls silent afterwards.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <vector>

#include "shared/platform/SecondTicker.h"
#include "support/Wait.h"

using velmora::platform::SecondTicker;

TEST(SecondTicker, AimsJustPastTheNextSecond) {
    // The aim is 2 ms past the boundary: from 1000000 the next second is 1000 ms away, giving
    // 1002, and from 1000999 it is 1 ms away, giving 3.
    EXPECT_EQ(SecondTicker::delayToNextSecond(1000000), 1002);
    EXPECT_EQ(SecondTicker::delayToNextSecond(1000001), 1001);
    EXPECT_EQ(SecondTicker::delayToNextSecond(1000999), 3);
}

TEST(SecondTicker, TicksOnceASecondAtItsStartOnlyWhileConnected) {
    std::vector<qint64> ticks;
    QObject receiver;
    const QMetaObject::Connection connection =
        QObject::connect(&SecondTicker::instance(), &SecondTicker::tick, &receiver,
                         [&] { ticks.push_back(QDateTime::currentMSecsSinceEpoch()); });
    ASSERT_TRUE(velmora::test::waitUntil([&] { return ticks.size() >= 3; }, 5000));
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_LT(ticks[i] % 1000, 500) << i;  // in the first half of its second
        if (i > 0) {
            // Compares whole seconds, so ticks at 5.400 and 6.010 pass although only 610 ms apart.
            EXPECT_GE(ticks[i] / 1000 - ticks[i - 1] / 1000, 1) << i;  // never two in a second
        }
    }
    QObject::disconnect(connection);
    velmora::test::spinFor(1200);  // the ticker notices and goes to sleep
    const size_t seen = ticks.size();
    velmora::test::spinFor(1200);
    EXPECT_EQ(ticks.size(), seen);
}
