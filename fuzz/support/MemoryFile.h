#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QString>

#include "fuzz/support/FuzzApplication.h"

namespace velmora::fuzz {

// A file in memory holding the given bytes, for parsers that open a path:
// quicker than the disk and gone with the process.
class MemoryFile final {
public:
    explicit MemoryFile(QByteArrayView bytes) : m_fd(memfd_create("fuzz", MFD_CLOEXEC)) {
        FUZZ_CHECK(m_fd >= 0);
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = write(m_fd, bytes.data() + done, size_t(bytes.size() - done));
            FUZZ_CHECK(n > 0);
            done += n;
        }
    }
    ~MemoryFile() { close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // A path that opens the file (through /proc).
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    int m_fd;
};

}  // namespace velmora::fuzz
