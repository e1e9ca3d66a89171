#include "velreader/text/MappedBookFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include "velreader/text/TruncationGuard.h"

std::shared_ptr<const MappedBookFile> MappedBookFile::map(int fd, qsizetype size) {
    if (fd < 0 || size <= 0) {
        return nullptr;
    }
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto fileLength = static_cast<std::size_t>(size);
    const std::size_t filePages = (fileLength + pageSize - 1) / pageSize * pageSize;
    // One page of zeros after the file's pages keeps the terminating zero
    // there even when the file fills its last page.
    const std::size_t length = filePages + pageSize;
    void* reserved = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        return nullptr;
    }
    if (mmap(reserved, fileLength, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) ==
            MAP_FAILED ||
        !TruncationGuard::watch(reserved, filePages)) {
        munmap(reserved, length);
        return nullptr;
    }
    return std::shared_ptr<const MappedBookFile>(
        new MappedBookFile(static_cast<char*>(reserved), size, length));
}

MappedBookFile::~MappedBookFile() {
    TruncationGuard::unwatch(m_pBegin);
    munmap(m_pBegin, m_nLength);
}
