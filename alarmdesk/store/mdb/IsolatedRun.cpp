/*
 * Runs a function in a forked child and brings its bytes back through a pipe. The parent reads
 * until end of output, an error or the deadline, then reaps the child and lets its exit status
 * decide whether the bytes count. The child leaves through _exit: 0 when the output was written, 1
 * when writing failed, 2 when the work threw.
 */
#include "alarmdesk/store/mdb/IsolatedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace alarmdesk::legacy {

namespace {

constexpr rlim_t kChildMemoryLimit = rlim_t{2} << 30;

// A write to a pipe may take fewer bytes than offered, so each round goes on from `done`; an
// interrupted call is simply repeated.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

[[noreturn]] void runChild(int fd, const std::function<QByteArray()>& work) {
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer's shadow memory alone is far larger than the limit, so
    // a sanitizer build runs the child without one.
    const rlimit memory{kChildMemoryLimit, kChildMemoryLimit};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    try {
        // _exit skips the exit handlers and buffered stdio that the child inherited from the
        // parent, which must run only once, in the parent.
        const QByteArray output = work();
        ::_exit(writeAll(fd, output) ? 0 : 1);
    } catch (...) {
        ::_exit(2);
    }
}

int waitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

}  // namespace

IsolatedResult runIsolated(const std::function<QByteArray()>& work,
                           std::chrono::milliseconds timeout) {
    IsolatedResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    // Each side closes the end it does not use. If the parent kept the write end open, read()
    // would not report end of output after the child exits.
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], work);
    }
    ::close(fds[1]);

    // One deadline covers the whole run. The time left is computed anew each round, so a child
    // that trickles out bytes cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // end of output (or a broken pipe: judged by the exit status)
        }
        result.output.append(buffer, n);
    }
    ::close(fds[0]);
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    // Waiting comes after the kill, or it could last as long as the child does. A result of -1
    // fails the `status >= 0` test below and counts as a failure.
    const int status = waitForChild(pid);
    if (timedOut) {
        result.status = IsolatedResult::Status::TimedOut;
        result.output.clear();
    } else if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.status = IsolatedResult::Status::Finished;
    } else {
        result.output.clear();
    }
    return result;
}

}  // namespace alarmdesk::legacy
