#include "shared/platform/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "shared/platform/FileDescriptor.h"

namespace velmora::platform {

RegularFileRead readRegularFile(const QString& path, qint64 maxBytes) {
    using Outcome = RegularFileRead::Outcome;
    // The descriptor is checked, not the name, so nothing can be swapped in
    // between; O_NONBLOCK keeps the open of a pipe from waiting for a writer.
    const FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        return {errno == ENOENT ? Outcome::Missing : Outcome::Unreadable, {}};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return {Outcome::Unreadable, {}};
    }
    if (!S_ISREG(info.st_mode)) {
        return {Outcome::NotRegular, {}};
    }
    if (info.st_size > maxBytes) {
        return {Outcome::TooLarge, {}};
    }
    // One byte more than the file holds, to see it end; a file that grows
    // while it is read is followed up to the cap and no further.
    const qint64 limit = maxBytes + 1;
    QByteArray bytes(qsizetype(std::min<qint64>(qint64(info.st_size) + 1, limit)),
                     Qt::Uninitialized);
    qsizetype got = 0;
    while (true) {
        if (got == bytes.size()) {
            if (bytes.size() >= limit) {
                break;
            }
            bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, limit)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {Outcome::Unreadable, {}};
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    if (got > maxBytes) {
        return {Outcome::TooLarge, {}};
    }
    bytes.truncate(got);
    return {Outcome::Read, std::move(bytes)};
}

}  // namespace velmora::platform
