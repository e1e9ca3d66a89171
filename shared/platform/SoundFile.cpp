/*
 * Classifies a path from its stat() data on a detached helper thread, so that the caller can stop
 * waiting at the time limit when a file system hangs. Both threads share one Answer, which carries
 * the verdict back under its mutex.
 */
#include "shared/platform/SoundFile.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace velmora::platform {

namespace {

SoundFile::Verdict lookAtSoundFile(const QByteArray& name) {
    using Verdict = SoundFile::Verdict;
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        // Other errors, such as a folder that may not be searched (EACCES), count as unreachable.
        return errno == ENOENT || errno == ENOTDIR ? Verdict::Missing : Verdict::Unreachable;
    }
    if (!S_ISREG(info.st_mode)) {
        return Verdict::NotRegular;
    }
    return info.st_size > SoundFile::kMaxBytes ? Verdict::TooLarge : Verdict::Usable;
}

}  // namespace

SoundFile::Verdict SoundFile::inspect(const QString& path, std::chrono::milliseconds timeLimit) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable given;
        std::optional<Verdict> verdict;
    };
    // Owned by both sides, as the thread may finish after inspect() has returned.
    const auto answer = std::make_shared<Answer>();
    const QByteArray name = QFile::encodeName(path);
    // A thread of its own, left behind when the file system does not answer
    // in time: the caller goes on.
    try {
        std::thread([answer, name] {
            const Verdict verdict = lookAtSoundFile(name);
            const std::lock_guard lock(answer->mutex);
            answer->verdict = verdict;
            answer->given.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started: the look happens here, without the time limit.
        return lookAtSoundFile(name);
    }
    std::unique_lock lock(answer->mutex);
    if (!answer->given.wait_for(lock, timeLimit, [&] { return answer->verdict.has_value(); })) {
        return Verdict::Unreachable;
    }
    return *answer->verdict;
}

}  // namespace velmora::platform
