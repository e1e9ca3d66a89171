/*
 * Allocates an uninitialised array and advises huge pages for the whole 2 MiB blocks inside it.
 */
#include "velreader/text/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

QByteArray makeLargeBuffer(qsizetype size) {
    QByteArray buffer(size, Qt::Uninitialized);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    // Rounding inwards keeps the advice inside the buffer: 5 MiB starting at 3 MiB gives 4 to 8.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(size)) & ~(kHugePage - 1);
    if (last > first) {
        // Only advice: where huge pages are off or unavailable nothing changes.
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    return buffer;
}
