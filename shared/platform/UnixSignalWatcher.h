#pragma once

#include <QObject>
#include <QSocketNotifier>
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

    // False when the pipe or a handler could not be set up.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    std::vector<int> m_signals;  // handled by this watcher until it is destroyed
    std::unique_ptr<QSocketNotifier> m_notifier;
};
