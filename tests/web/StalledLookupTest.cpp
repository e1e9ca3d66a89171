// Fetches by name while every name lookup hangs: this test program runs with
// the stalled-resolver shim preloaded (support/NameLookups.h), so nothing is
// sent anywhere and no lookup ever returns.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "shared/web/NetworkAccess.h"
#include "shared/web/PageFetch.h"
#include "support/NameLookups.h"

using namespace velmora::web;

namespace {

// Linux lists one directory per live thread under /proc/self/task, so the number of entries is the
// thread count.
int threadsOfThisProcess() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

class StalledLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!velmora::test::nameLookupsStall()) {
            GTEST_SKIP() << "needs the stalled-resolver shim preloaded (run it through ctest)";
        }
        // A skip returns from SetUp, so this line runs solely with the shim loaded.
        configureNetworkAccess(manager);
    }
    // Fetches that have all ended, or nothing when one did not end in time.
    bool allEnd(const std::vector<std::unique_ptr<PageFetch>>& fetches, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        for (const auto& fetch : fetches) {
            QSignalSpy finished(fetch.get(), &PageFetch::finished);
            // All fetches share one budget: after 200 of 3000 ms, the next one may wait 2800.
            // isFinished() comes first because the new spy cannot see a signal that was emitted
            // before it existed.
            if (!fetch->isFinished() && !finished.wait(int(timeoutMs - clock.elapsed()))) {
                return false;
            }
        }
        return true;
    }

    QNetworkAccessManager manager;
};

TEST_F(StalledLookupTest, AFetchByNameFailsAtItsDeadline) {
    std::vector<std::unique_ptr<PageFetch>> fetches;
    // The deadline of 300 ms is a tenth of what allEnd() grants, so a timeout there means that the
    // deadline did not work.
    fetches.push_back(std::make_unique<PageFetch>(
        manager, QUrl(QStringLiteral("http://www.velmora.example/ad/clock/version.php")), 1024,
        300));
    ASSERT_TRUE(allEnd(fetches, 3000));
    EXPECT_FALSE(fetches.front()->succeeded());
}

TEST_F(StalledLookupTest, FetchesFromAHangingServerShareOneLookup) {
    const QUrl page(QStringLiteral("http://hangs.velmora.example/page"));
    std::vector<std::unique_ptr<PageFetch>> fetches;
    fetches.push_back(std::make_unique<PageFetch>(manager, page, 1024, 200));
    ASSERT_TRUE(allEnd(fetches, 3000));
    // Counted after one fetch has ended, so that threads started for the first lookup are already
    // in the baseline. Twenty more fetches with a lookup thread each would raise the number.
    const int threads = threadsOfThisProcess();
    for (int i = 0; i < 20; ++i) {
        fetches.push_back(std::make_unique<PageFetch>(manager, page, 1024, 200));
    }
    ASSERT_TRUE(allEnd(fetches, 3000));
    EXPECT_EQ(threadsOfThisProcess(), threads);
}

}  // namespace
