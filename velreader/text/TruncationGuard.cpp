#include "velreader/text/TruncationGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

// Few books are open at once (one shown, one being loaded).
constexpr int kSlots = 8;

// Written by watch/unwatch, read by the signal handler without locks: `end`
// is set before `begin` and cleared after it, so a handler never sees a
// range that is half set.
std::atomic<std::uintptr_t> g_begin[kSlots];
std::atomic<std::uintptr_t> g_end[kSlots];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous;
std::once_flag g_installed;

bool zeroPageAt(std::uintptr_t address) {
    for (int k = 0; k < kSlots; ++k) {
        const std::uintptr_t begin = g_begin[k].load(std::memory_order_acquire);
        const std::uintptr_t end = g_end[k].load(std::memory_order_acquire);
        if (begin != 0 && address >= begin && address < end) {
            void* page = reinterpret_cast<void*>(address & ~(g_pageSize - 1));
            return mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                        0) != MAP_FAILED;
        }
    }
    return false;
}

void onBusError(int signal, siginfo_t* info, void* context) {
    if (zeroPageAt(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
        return;  // the faulting read is retried and now sees zeros
    }
    // Not a watched page: what would have happened without the guard.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The fault repeats on return and ends the process the usual way.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &fallback, nullptr);
}

void install() {
    g_pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

}  // namespace

namespace TruncationGuard {

bool watch(const void* begin, std::size_t length) {
    std::call_once(g_installed, install);
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    for (int k = 0; k < kSlots; ++k) {
        if (g_end[k].load(std::memory_order_relaxed) != 0) {
            continue;
        }
        std::uintptr_t free = 0;
        // Claim the slot through `end`, then publish the range through `begin`.
        if (g_end[k].compare_exchange_strong(free, first + length, std::memory_order_acq_rel)) {
            g_begin[k].store(first, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void unwatch(const void* begin) {
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    for (int k = 0; k < kSlots; ++k) {
        if (g_begin[k].load(std::memory_order_acquire) == first) {
            g_begin[k].store(0, std::memory_order_release);
            g_end[k].store(0, std::memory_order_release);
            return;
        }
    }
}

}  // namespace TruncationGuard
