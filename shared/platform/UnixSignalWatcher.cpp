#include "shared/platform/UnixSignalWatcher.h"

#include <QGuiApplication>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>

#include "shared/platform/ThreadHandOff.h"

namespace {

int s_pipe[2] = {-1, -1};

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe; a full pipe only loses a repeat of a pending signal.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}

sigset_t signalSet(const std::vector<int>& numbers) {
    sigset_t set;
    sigemptyset(&set);
    for (int number : numbers) {
        sigaddset(&set, number);
    }
    return set;
}

// Waits until `fd` is readable or `timeoutMs` (-1: no limit) has passed.
bool readable(int fd, int timeoutMs) {
    pollfd wanted{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&wanted, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

const std::vector<int> kTerminationSignals = {SIGTERM, SIGINT, SIGHUP};

void unblockTerminationSignals() {
    const sigset_t set = signalSet(kTerminationSignals);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// A child inherits the mask across exec: a program started through fork()
// (a library's own spawn; QProcess resets the mask itself) must not find its
// termination signals blocked.
void blockTerminationSignalsHere(const sigset_t& set) {
    static std::once_flag registered;
    std::call_once(registered,
                   [] { ::pthread_atfork(nullptr, nullptr, unblockTerminationSignals); });
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

void UnixSignalWatcher::blockTerminationSignals() {
    blockTerminationSignalsHere(signalSet(kTerminationSignals));
}

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stop < 0) {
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
    // This thread and the threads it starts from now on leave the signals to
    // the watcher's thread, which unblocks them for itself alone.
    const sigset_t set = signalSet(m_signals);
    blockTerminationSignalsHere(set);
    try {
        m_thread = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

UnixSignalWatcher::~UnixSignalWatcher() {
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    for (int number : m_signals) {
        std::signal(number, SIG_DFL);
    }
    // The signals have their default effect again, on this thread at least.
    const sigset_t set = signalSet(m_signals);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    if (m_stop >= 0) {
        ::close(m_stop);
    }
}

void UnixSignalWatcher::watch() {
    const sigset_t set = signalSet(m_signals);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    pollfd wanted[2] = {{s_pipe[0], POLLIN, 0}, {m_stop, POLLIN, 0}};
    while (true) {
        if (::poll(wanted, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;  // the handler ran on this thread; the pipe has the byte
            }
            return;
        }
        if (wanted[1].revents != 0) {
            return;
        }
        unsigned char byte = 0;
        while (::read(s_pipe[0], &byte, 1) == 1) {
            deliver(byte);
        }
    }
}

void UnixSignalWatcher::deliver(int signalNumber) {
    m_bAnswered = false;
    velmora::platform::postTo(this, [this, signalNumber] {
        m_bAnswered = true;
        emit received(signalNumber);
    });
    // A GUI thread that does not take the signal in time is stuck for good:
    // the signal then ends the process as it would without a handler.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kUnansweredMs);
    while (!m_bAnswered) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            std::signal(signalNumber, SIG_DFL);
            ::raise(signalNumber);
            return;
        }
        // Woken early by the watcher's end; checks for the answer each 50 ms.
        if (readable(m_stop, int(std::min<long long>(left, 50)))) {
            return;
        }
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
