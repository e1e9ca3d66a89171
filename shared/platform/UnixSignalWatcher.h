#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Turns the process's termination signals into a Qt signal on the GUI thread:
// the handler only writes the signal number into a pipe, and a notifier on its
// other end emits received(). One watcher per process; once it is destroyed
// the signals have their default effect again.
class UnixSignalWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnixSignalWatcher)

public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    // The ways a desktop program is asked to end: SIGTERM, SIGINT and SIGHUP,
    // the desktop session's end (commitDataRequest) and the application's
    // aboutToQuit. Each calls `leave` in `context`; keep the returned watcher
    // for as long as the signals should be handled.
    static std::unique_ptr<UnixSignalWatcher> forSessionEnd(QObject* context,
                                                            const std::function<void()>& leave);

    // False when the pipe or a handler could not be set up.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    std::vector<int> m_signals;  // handled by this watcher until it is destroyed
    std::unique_ptr<QSocketNotifier> m_notifier;
};
