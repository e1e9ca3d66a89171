#include "shared/platform/UnixSignalWatcher.h"

#include <QGuiApplication>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

int s_pipe[2] = {-1, -1};

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe; a full pipe only loses a repeat of a pending signal.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    for (int number : signalNumbers) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, nullptr) != 0) {
            return;
        }
        m_signals.push_back(number);
    }
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);
}

UnixSignalWatcher::~UnixSignalWatcher() {
    for (int number : m_signals) {
        std::signal(number, SIG_DFL);
    }
}

void UnixSignalWatcher::readPipe() {
    unsigned char byte = 0;
    while (::read(s_pipe[0], &byte, 1) == 1) {
        emit received(byte);
    }
}

std::unique_ptr<UnixSignalWatcher> UnixSignalWatcher::forSessionEnd(
    QObject* context, const std::function<void()>& leave) {
    auto watcher =
        std::make_unique<UnixSignalWatcher>(std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP});
    QObject::connect(watcher.get(), &UnixSignalWatcher::received, context, [leave] { leave(); });
    // The session manager kills the program soon after asking it to save.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, context, leave);
    }
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, context, leave);
    return watcher;
}
