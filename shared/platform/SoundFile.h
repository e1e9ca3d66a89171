#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

namespace velmora::platform {

// The rule for a sound file the user names: only a regular file of at most
// kMaxBytes is ever played. A pipe, a device or a folder in its place would
// never end or never be read; a huge file would fill the memory.
struct SoundFile {
    static constexpr qint64 kMaxBytes = qint64(64) * 1024 * 1024;
    // How long a look at a file may wait for its file system (a hung network
    // mount) before the file counts as unreachable.
    static constexpr std::chrono::milliseconds kLookTimeLimit{2000};

    enum class Verdict { Usable, Missing, NotRegular, TooLarge, Unreachable };

    // What `path` names now (links followed), looked at without opening it;
    // waits at most `timeLimit`.
    static Verdict inspect(const QString& path,
                           std::chrono::milliseconds timeLimit = kLookTimeLimit);
};

}  // namespace velmora::platform
