#include "shared/platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/platform/FileDescriptor.h"

namespace velmora::platform {

QString WriteResult::detail() const {
    return QDir::toNativeSeparators(path) + u'\n' + error;
}

namespace {

QString systemReason(int error) {
    char buffer[256];
    // The GNU strerror_r: returns the text, which need not be in `buffer`.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

// write(2) returns after part of the data, or before any when a signal
// arrives; only an error ends the loop early.
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool syncDescriptor(int fd) {
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// The file a write to `path` replaces: a symbolic link is followed, so the
// link stays and its target gets the new contents.
QString fileToReplace(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) {
        return info.absoluteFilePath();
    }
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;  // a link to a file not made yet
}

// A new file beside `target`, opened for writing with `mode`; -1 with errno
// set when none could be made.
int createTemporary(const QByteArray& target, mode_t mode, QByteArray* name) {
    const int slash = target.lastIndexOf('/');
    const QByteArray stem = target.left(slash + 1) + '.' + target.mid(slash + 1) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Makes the last rename in `folder` durable.
bool syncFolder(const QByteArray& folder) {
    FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        return false;
    }
    // A file system that cannot sync a folder says EINVAL: nothing to wait for.
    if (!syncDescriptor(fd.get()) && errno != EINVAL) {
        return false;
    }
    return fd.close();
}

}  // namespace

WriteResult writeFileAtomically(const QString& path, const QByteArray& contents) {
    WriteResult result{false, {}, path};
    if (path.isEmpty()) {
        result.error = QStringLiteral("没有文件名");
        return result;
    }
    const QByteArray target = QFile::encodeName(fileToReplace(path));
    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (!replacing && errno != ENOENT) {
        result.error = systemReason(errno);
        return result;
    }
    if (replacing && !S_ISREG(old.st_mode)) {
        result.error = QStringLiteral("不是普通文件，不能写入");
        return result;
    }
    const mode_t mode = replacing ? (old.st_mode & 07777) : 0666;

    QByteArray temporary;
    FileDescriptor fd(createTemporary(target, mode, &temporary));
    if (fd.get() < 0) {
        result.error = systemReason(errno);
        return result;
    }
    // The new file keeps the old one's permissions whatever the umask.
    const bool written = (!replacing || ::fchmod(fd.get(), mode) == 0) &&
                         writeAll(fd.get(), contents.constData(), contents.size()) &&
                         syncDescriptor(fd.get()) && fd.close() &&
                         ::rename(temporary.constData(), target.constData()) == 0;
    if (!written) {
        result.error = systemReason(errno);
        ::unlink(temporary.constData());
        return result;
    }
    if (!syncFolder(target.left(target.lastIndexOf('/') + 1))) {
        result.error =
            QStringLiteral("%1（新内容已写入，但未能确认已存到磁盘）").arg(systemReason(errno));
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace velmora::platform
