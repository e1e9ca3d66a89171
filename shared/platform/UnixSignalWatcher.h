#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

// Turns the process's termination signals into a Qt signal on the thread that
// created the watcher (the GUI thread). One thread of the watcher's own takes
// the signals: every other thread blocks them, so none is ever taken on a
// thread that is stuck (a thread waiting on a hung disk would hold it
// unhandled). The handler only writes the signal number into a pipe; the
// watcher's thread reads it and hands it to the GUI thread. Programs the
// process starts find the signals unblocked. One watcher per process; once it
// is destroyed the signals have their default effect again.
class UnixSignalWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnixSignalWatcher)

public:
    // How long the GUI thread may leave a received signal unhandled before the
    // watcher's thread gives the signal its default effect (the process ends).
    static constexpr int kUnansweredMs = 10000;

    // Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and so in every
    // thread it starts afterwards: call it first in main(), before any thread
    // exists. A signal that comes before a watcher exists waits for it.
    static void blockTerminationSignals();

    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    // The ways a desktop program is asked to end: SIGTERM, SIGINT and SIGHUP,
    // the desktop session's end (commitDataRequest) and the application's
    // aboutToQuit. Each calls `leave` in `context`; keep the returned watcher
    // for as long as the signals should be handled.
    static std::unique_ptr<UnixSignalWatcher> forSessionEnd(QObject* context,
                                                            const std::function<void()>& leave);

    // False when the pipe, a handler or the thread could not be set up.
    bool isWatching() const { return m_thread.joinable(); }

signals:
    void received(int signalNumber);

private:
    void watch();
    void deliver(int signalNumber);

    std::vector<int> m_signals;  // handled by this watcher until it is destroyed
    int m_stop = -1;             // eventfd that ends the watcher's thread
    std::atomic<bool> m_bAnswered{false};
    std::thread m_thread;
};
