#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>

#include <memory>

#include "shared/platform/Gb18030.h"
#include "support/Wait.h"
#include "velreader/speech/ReadAloud.h"
#include "velreader/speech/ThreadedSpeechBackend.h"

namespace {

using velmora::test::waitUntil;

// What the stand-in service was asked, shared with the test's thread. A
// closed gate makes every call hang until the test opens it.
struct ServiceLog {
    QMutex mutex;
    QStringList calls;
    QSemaphore gate{1000};
    bool refuseSpeech = false;

    void record(const QString& call) {
        const QMutexLocker lock(&mutex);
        calls.append(call);
    }
    QStringList snapshot() {
        const QMutexLocker lock(&mutex);
        return calls;
    }
    void pass() {
        gate.acquire();
        gate.release();
    }
};

class StandInService final : public SpeechBackend {
public:
    explicit StandInService(std::shared_ptr<ServiceLog> log) : m_log(std::move(log)) {}
    ~StandInService() override { m_log->record(QStringLiteral("closed")); }

    bool open(QString&) override { return call(QStringLiteral("open")), true; }
    int speak(const QString& text) override {
        call(QStringLiteral("speak ") + text);
        if (m_log->refuseSpeech) {
            return -1;
        }
        const int id = 100 + ++m_count;  // ids of its own, unlike the caller's
        emit started(id);
        QMetaObject::invokeMethod(
            this, [this, id] { emit finished(id); }, Qt::QueuedConnection);
        return id;
    }
    void cancel() override { call(QStringLiteral("cancel")); }
    void setRate(int rate) override { call(QStringLiteral("rate %1").arg(rate)); }

private:
    void call(const QString& name) {
        m_log->pass();
        m_log->record(name);
    }

    std::shared_ptr<ServiceLog> m_log;
    int m_count = 0;
};

std::unique_ptr<ThreadedSpeechBackend> threaded(const std::shared_ptr<ServiceLog>& log,
                                                ThreadedSpeechBackend::Limits limits = {}) {
    return std::make_unique<ThreadedSpeechBackend>(std::make_unique<StandInService>(log), limits);
}

BookText book(const QString& text) {
    return BookText(velmora::platform::toGb18030(text), TextEncoding::Gb18030);
}

TEST(ThreadedSpeechTest, ReadsTheBookThroughTheServiceThreadWithItsOwnIds) {
    auto log = std::make_shared<ServiceLog>();
    ReadAloud player(threaded(log));
    QList<qint32> marked;
    QObject::connect(&player, &ReadAloud::sentenceStarted,
                     [&](qint32 first, qint32) { marked.append(first); });
    QString reason;
    ASSERT_TRUE(player.play(book(QStringLiteral("一。二。三。")), 0, reason));
    // Each end the service reports, under its own id, queues the next.
    ASSERT_TRUE(waitUntil([&] {
        return player.state() == ReadAloud::State::Stopped &&
               log->snapshot().contains(QStringLiteral("cancel"));
    }));
    EXPECT_EQ(log->snapshot(),
              (QStringList{QStringLiteral("open"), QStringLiteral("rate 0"),
                           QStringLiteral("speak 一。"), QStringLiteral("speak 二。"),
                           QStringLiteral("speak 三。"), QStringLiteral("cancel")}));
    EXPECT_EQ(marked, (QList<qint32>{0, 4, 8}));
}

TEST(ThreadedSpeechTest, AHungServiceNeverHoldsTheCallerLongerThanItsLimits) {
    auto log = std::make_shared<ServiceLog>();
    log->gate.acquire(1000);  // every call of the service hangs
    QElapsedTimer timer;
    timer.start();
    {
        auto backend = threaded(log, {.openMs = 200, .exitMs = 200});
        QString reason;
        EXPECT_FALSE(backend->open(reason));
        EXPECT_EQ(reason, ThreadedSpeechBackend::timeoutReason());
        // Asked again while the first try still hangs: no second try.
        EXPECT_FALSE(backend->open(reason));
        backend->speak(QStringLiteral("一。"));
        backend->setRate(25);
        backend->cancel();
    }
    // Two waits for open and one for the exit; the calls between returned at once.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(log->snapshot().isEmpty());
    // Let go, the thread finishes what was asked, once, and closes the service.
    log->gate.release(1000);
    ASSERT_TRUE(waitUntil([&] { return log->snapshot().contains(QStringLiteral("closed")); }));
    EXPECT_EQ(log->snapshot().count(QStringLiteral("open")), 1);
}

TEST(ThreadedSpeechTest, ASentenceTheServiceRefusesStopsReading) {
    auto log = std::make_shared<ServiceLog>();
    log->refuseSpeech = true;
    ReadAloud player(threaded(log));
    QString reason;
    ASSERT_TRUE(player.play(book(QStringLiteral("一。二。")), 0, reason));
    ASSERT_TRUE(waitUntil([&] { return player.state() == ReadAloud::State::Stopped; }));
    EXPECT_EQ(log->snapshot().count(QStringLiteral("speak 一。")), 1);
    EXPECT_FALSE(log->snapshot().contains(QStringLiteral("speak 二。")));
}

}  // namespace
