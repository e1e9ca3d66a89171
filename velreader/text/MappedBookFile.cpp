#include "velreader/text/MappedBookFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include "velreader/text/TruncationGuard.h"

namespace {

// Larger books are brought in as they are read, and given back once read, so
// that the whole file is never resident at once.
constexpr qsizetype kPopulatedBytes = 128 * 1024 * 1024;

}  // namespace

std::shared_ptr<const MappedBookFile> MappedBookFile::map(int fd, qsizetype size, Use use) {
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
    const int populate = use == Use::Whole && size <= kPopulatedBytes ? MAP_POPULATE : 0;
    if (mmap(reserved, fileLength, PROT_READ, MAP_PRIVATE | MAP_FIXED | populate, fd, 0) ==
            MAP_FAILED ||
        !TruncationGuard::watch(reserved, filePages)) {
        munmap(reserved, length);
        return nullptr;
    }
    return std::shared_ptr<const MappedBookFile>(
        new MappedBookFile(static_cast<char*>(reserved), size, length, populate != 0));
}

void MappedBookFile::release(qsizetype from, qsizetype to) const {
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(m_pBegin);
    const std::uintptr_t first =
        (begin + std::uintptr_t(std::max<qsizetype>(from, 0)) + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(std::min(to, m_nSize))) & ~(pageSize - 1);
    if (last > first) {
        // The mapping is private and never written: its pages are the file's,
        // so dropping them loses nothing.
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

MappedBookFile::~MappedBookFile() {
    TruncationGuard::unwatch(m_pBegin);
    munmap(m_pBegin, m_nLength);
}
