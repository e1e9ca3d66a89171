#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>

namespace alarmdesk::legacy {

// Runs `work` in a forked child process and returns the bytes it produced.
// A parser of untrusted files can crash, loop or print on a bad file; in the
// child that costs nothing: its standard streams go to /dev/null, its memory is
// limited, and it is killed when it overruns `timeout`.
struct IsolatedResult {
    enum class Status { Finished, Failed, TimedOut };
    Status status = Status::Failed;
    QByteArray output;
};

IsolatedResult runIsolated(const std::function<QByteArray()>& work,
                           std::chrono::milliseconds timeout);

}  // namespace alarmdesk::legacy
