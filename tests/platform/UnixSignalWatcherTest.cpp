#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "shared/platform/UnixSignalWatcher.h"
#include "support/Wait.h"

namespace {

bool blockedHere(int signalNumber) {
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signalNumber) == 1;
}

// Whether a program started by fork() and exec() finds `signalNumber`
// blocked (its SigBlk line in /proc; true when it cannot be read).
bool blockedInChildProgram(int signalNumber) {
    int out[2];
    if (::pipe(out) != 0) {
        return true;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        // Not through a shell: a shell clears its mask when it starts.
        ::execlp("grep", "grep", "-o", "-P", "(?<=^SigBlk:\\t)[0-9a-f]+", "/proc/self/status",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char text[64] = {};
    const ssize_t n = ::read(out[0], text, sizeof text - 1);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    const unsigned long long mask = n > 0 ? std::strtoull(text, nullptr, 16) : ~0ULL;
    return (mask >> (signalNumber - 1)) & 1;
}

// The signal is taken by the watcher's own thread, never by the GUI thread
// or a thread it starts (which may be stuck), and handed to the GUI thread.
TEST(UnixSignalWatcherTest, OnlyTheWatchersThreadTakesTheSignal) {
    int received = 0;
    QThread* receivedOn = nullptr;
    {
        UnixSignalWatcher watcher({SIGHUP});
        ASSERT_TRUE(watcher.isWatching());
        QObject::connect(&watcher, &UnixSignalWatcher::received, [&](int number) {
            received = number;
            receivedOn = QThread::currentThread();
        });
        EXPECT_TRUE(blockedHere(SIGHUP));
        bool blockedInNewThread = false;
        std::thread([&] { blockedInNewThread = blockedHere(SIGHUP); }).join();
        EXPECT_TRUE(blockedInNewThread);

        // Nor a program it starts through fork() and exec().
        EXPECT_FALSE(blockedInChildProgram(SIGHUP));

        ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
        EXPECT_TRUE(velmora::test::waitUntil([&] { return received != 0; }));
        EXPECT_EQ(received, SIGHUP);
        EXPECT_EQ(receivedOn, QCoreApplication::instance()->thread());
    }
    // Gone: the signal has its own effect again.
    EXPECT_FALSE(blockedHere(SIGHUP));
}

// A GUI thread that never takes the signal (stuck on a file, say) does not
// keep the process alive: after a while the signal ends it as it would
// without a handler.
TEST(UnixSignalWatcherDeathTest, AnUnansweredSignalEndsTheProcessAfterAWhile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            UnixSignalWatcher watcher({SIGTERM});
            ::kill(::getpid(), SIGTERM);
            // Never back to the event loop.
            QThread::msleep(UnixSignalWatcher::kUnansweredMs * 3);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
