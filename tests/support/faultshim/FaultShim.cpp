// A preloaded library (LD_PRELOAD) that makes chosen file system calls fail,
// so tests can see how a program behaves when a disk is full or breaks.
//
//   VELMORA_FAULT=CALL:N[:ERROR][,CALL:N[:ERROR]...]
//       CALL   open, write, fsync, close, rename or fchmod
//       N      the Nth such call fails (counted from 1), or * for every one
//       ERROR  ENOSPC (the default), EIO, EDQUOT, EACCES, EROFS or EINTR; for
//              write also "short": the call writes half of what it was given
//   VELMORA_FAULT_PATH=PREFIX[:PREFIX...]
//       only calls on files whose path starts with a prefix count: open and
//       rename by their paths, the others by a descriptor opened through
//       open on such a path. Without it every path counts.
//
// A test inside the preloaded process sets both at run time through
// velmora_fault_set(), and velmora_fault_fired() says how many calls failed
// since. Calls on sockets, pipes and other descriptors never fail.
//
// No locks: write() is called from signal handlers, which must not wait on a
// lock their own thread holds. Counters are atomic; the settings change only
// while the test that sets them does no file work on other threads.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Call { kOpen, kWrite, kFsync, kClose, kRename, kFchmod, kCallCount };
const char* const kCallNames[kCallCount] = {"open", "write", "fsync", "close", "rename", "fchmod"};

enum { kShortWrite = -1, kMaxFaults = 16, kMaxPrefixes = 8, kMaxTracked = 65536 };

struct Fault {
    Call call;
    long nth;   // 0: every call
    int error;  // errno, or kShortWrite
};

Fault s_faults[kMaxFaults];
int s_faultCount;
char s_prefixes[kMaxPrefixes][4096];
int s_prefixCount;
long s_counts[kCallCount];
long s_fired;
unsigned char s_tracked[kMaxTracked];  // descriptors opened on a chosen path

int errorNamed(const char* name) {
    static const struct {
        const char* name;
        int error;
    } kErrors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},     {"EDQUOT", EDQUOT},    {"EACCES", EACCES},
                   {"EROFS", EROFS},   {"EINTR", EINTR}, {"short", kShortWrite}};
    for (size_t i = 0; i < sizeof kErrors / sizeof kErrors[0]; ++i) {
        if (strcmp(name, kErrors[i].name) == 0) {
            return kErrors[i].error;
        }
    }
    fprintf(stderr, "faultshim: unknown error %s, using ENOSPC\n", name);
    return ENOSPC;
}

void parseFault(char* item) {
    char* call = strtok(item, ":");
    char* nth = strtok(nullptr, ":");
    char* error = strtok(nullptr, ":");
    if (!call || !nth || s_faultCount == kMaxFaults) {
        return;
    }
    for (int c = 0; c < kCallCount; ++c) {
        if (strcmp(call, kCallNames[c]) == 0) {
            Fault* fault = &s_faults[s_faultCount++];
            fault->call = static_cast<Call>(c);
            fault->nth = strcmp(nth, "*") == 0 ? 0 : strtol(nth, nullptr, 10);
            fault->error = error ? errorNamed(error) : ENOSPC;
            return;
        }
    }
    fprintf(stderr, "faultshim: unknown call %s\n", call);
}

void configure(const char* plan, const char* paths) {
    s_faultCount = 0;
    s_prefixCount = 0;
    s_fired = 0;
    memset(s_counts, 0, sizeof s_counts);
    memset(s_tracked, 0, sizeof s_tracked);
    char buffer[4096];
    if (plan) {
        snprintf(buffer, sizeof buffer, "%s", plan);
        char* rest = buffer;
        for (char* item; (item = strsep(&rest, ",")) != nullptr;) {
            parseFault(item);
        }
    }
    if (paths && *paths) {
        snprintf(buffer, sizeof buffer, "%s", paths);
        char* rest = buffer;
        for (char* item; (item = strsep(&rest, ":")) != nullptr && s_prefixCount < kMaxPrefixes;) {
            if (*item) {
                snprintf(s_prefixes[s_prefixCount++], sizeof s_prefixes[0], "%s", item);
            }
        }
    }
}

__attribute__((constructor)) void readEnvironment() {
    configure(getenv("VELMORA_FAULT"), getenv("VELMORA_FAULT_PATH"));
}

int chosenPath(const char* path) {
    if (!path) {
        return 0;
    }
    if (s_prefixCount == 0) {
        return 1;
    }
    for (int i = 0; i < s_prefixCount; ++i) {
        if (strncmp(path, s_prefixes[i], strlen(s_prefixes[i])) == 0) {
            return 1;
        }
    }
    return 0;
}

int chosenDescriptor(int fd) {
    return fd >= 0 && fd < kMaxTracked && __atomic_load_n(&s_tracked[fd], __ATOMIC_SEQ_CST);
}

// Counts a call that concerns a chosen file; the error it is to fail with, or 0.
int faultFor(Call call) {
    int error = 0;
    const long n = __atomic_add_fetch(&s_counts[call], 1, __ATOMIC_SEQ_CST);
    for (int i = 0; i < s_faultCount && !error; ++i) {
        if (s_faults[i].call == call && (s_faults[i].nth == 0 || s_faults[i].nth == n)) {
            error = s_faults[i].error;
        }
    }
    if (error) {
        __atomic_add_fetch(&s_fired, 1, __ATOMIC_SEQ_CST);
    }
    return error;
}

int pathFault(Call call, const char* path, const char* other) {
    return s_faultCount && (chosenPath(path) || chosenPath(other)) ? faultFor(call) : 0;
}

int descriptorFault(Call call, int fd) {
    return s_faultCount && chosenDescriptor(fd) ? faultFor(call) : 0;
}

void track(int fd, const char* path) {
    if (fd >= 0 && fd < kMaxTracked) {
        __atomic_store_n(&s_tracked[fd], (unsigned char)chosenPath(path), __ATOMIC_SEQ_CST);
    }
}

void untrack(int fd) {
    if (fd >= 0 && fd < kMaxTracked) {
        __atomic_store_n(&s_tracked[fd], 0, __ATOMIC_SEQ_CST);
    }
}

// The errno a failing call sets: a short write means nothing to the others.
int errnoFor(int error) {
    return error == kShortWrite ? EIO : error;
}

// The C library's own `name`, looked up once.
template <typename Function>
Function real(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        fprintf(stderr, "faultshim: no %s\n", name);
        abort();
    }
    return reinterpret_cast<Function>(found);
}

using OpenAt = int (*)(int, const char*, int, ...);

// Every open variant ends here; only absolute paths (or ones relative to the
// working folder) can be matched against the prefixes.
int openFile(bool wide, int dirfd, const char* path, int flags, mode_t mode) {
    const int matchable = dirfd == AT_FDCWD || (path && path[0] == '/');
    if (matchable) {
        const int error = pathFault(kOpen, path, nullptr);
        if (error) {
            errno = errnoFor(error);
            return -1;
        }
    }
    static const OpenAt openAt = real<OpenAt>("openat");
    static const OpenAt openAt64 = real<OpenAt>("openat64");
    const int fd = (wide ? openAt64 : openAt)(dirfd, path, flags, mode);
    track(fd, matchable ? path : nullptr);
    return fd;
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? va_arg(arguments, mode_t)
                                                                     : 0;
}

}  // namespace

extern "C" {

void velmora_fault_set(const char* plan, const char* paths) {
    configure(plan, paths);
}

long velmora_fault_fired() {
    return __atomic_load_n(&s_fired, __ATOMIC_SEQ_CST);
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openFile(false, AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openFile(true, AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openFile(false, dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openFile(true, dirfd, path, flags, mode);
}

// The checked forms that _FORTIFY_SOURCE builds call.
int __open_2(const char* path, int flags) {
    return openFile(false, AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
    return openFile(true, AT_FDCWD, path, flags, 0);
}

int __openat_2(int dirfd, const char* path, int flags) {
    return openFile(false, dirfd, path, flags, 0);
}

int __openat64_2(int dirfd, const char* path, int flags) {
    return openFile(true, dirfd, path, flags, 0);
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    const int error = descriptorFault(kWrite, fd);
    if (error == kShortWrite) {
        return next(fd, data, size > 1 ? size / 2 : size);
    }
    if (error) {
        errno = error;
        return -1;
    }
    return next(fd, data, size);
}

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    const int error = descriptorFault(kFsync, fd);
    if (error) {
        errno = errnoFor(error);
        return -1;
    }
    return next(fd);
}

int fchmod(int fd, mode_t mode) {
    static const auto next = real<int (*)(int, mode_t)>("fchmod");
    const int error = descriptorFault(kFchmod, fd);
    if (error) {
        errno = errnoFor(error);
        return -1;
    }
    return next(fd, mode);
}

// A failed close still releases the descriptor, as the kernel's does.
int close(int fd) {
    static const auto next = real<int (*)(int)>("close");
    const int error = descriptorFault(kClose, fd);
    untrack(fd);
    const int result = next(fd);
    if (error) {
        errno = errnoFor(error);
        return -1;
    }
    return result;
}

int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    const int error = pathFault(kRename, to, from);
    if (error) {
        errno = errnoFor(error);
        return -1;
    }
    return next(from, to);
}

}  // extern "C"
