/*
 * Gives tests two ways to make file calls fail. The first drives a preloaded library, through
 * environment variables for a child program or through functions looked up at run time for this
 * process. The second mounts a small tmpfs and fills it until the kernel itself reports that no
 * space is left.
 */
#include "support/FileFaults.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace velmora::test {

namespace {

using SetFaults = void (*)(const char*, const char*);
using FiredFaults = long (*)();

// Looks the function up by name at run time, so the test program links without the shim; the
// result is null when it is not loaded.
template <typename Function>
Function shimFunction(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

void setFaults(const QString& faults, const QStringList& prefixes) {
    if (const auto set = shimFunction<SetFaults>("velmora_fault_set")) {
        set(faults.toUtf8().constData(), QFile::encodeName(prefixes.join(u':')).constData());
    }
}

}  // namespace

// Replaces any LD_PRELOAD already in the environment. stallNameLookups() keeps earlier entries, so
// call it after this when both are wanted.
void addFileFaults(QProcessEnvironment& environment, const QString& faults,
                   const QStringList& prefixes) {
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMORA_FAULT_PRELOAD));
    environment.insert(QStringLiteral("VELMORA_FAULT"), faults);
    environment.insert(QStringLiteral("VELMORA_FAULT_PATH"), prefixes.join(u':'));
}

InjectedFaults::InjectedFaults(const QString& faults, const QStringList& prefixes) {
    setFaults(faults, prefixes);
}

InjectedFaults::~InjectedFaults() {
    setFaults({}, {});
}

// Ask this first: without the shim the constructor does nothing and fired() returns 0.
bool InjectedFaults::available() {
    return shimFunction<SetFaults>("velmora_fault_set") != nullptr;
}

long InjectedFaults::fired() const {
    const auto fired = shimFunction<FiredFaults>("velmora_fault_fired");
    return fired ? fired() : 0;
}

SmallFileSystem::SmallFileSystem(qint64 bytes) {
    // A private copy of the mount table: the mount below reaches no other
    // process and ends with this one, even when a test is killed.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_whyNot = QStringLiteral("no mount namespace of its own: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        m_whyNot =
            QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Set only after both steps succeeded, so the destructor never unmounts anything else.
    m_mounted = true;
}

// The detached unmount works even with files still open. It runs before m_folder is destroyed, so
// the temporary folder is removed as a plain one.
SmallFileSystem::~SmallFileSystem() {
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
}

bool SmallFileSystem::fill() const {
    const QByteArray filler = QFile::encodeName(m_folder.path() + QStringLiteral("/filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
    }
    // Then byte by byte, for what is left of the last page.
    while (::write(fd, "f", 1) > 0) {
    }
    // errno still belongs to the write that ended the loop; close() could change it. Any other
    // error means the space was not used up.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

}  // namespace velmora::test
