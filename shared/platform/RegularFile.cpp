#include "shared/platform/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmora::platform {

namespace {

RegularFile::Outcome openOutcomeOf(int error) {
    return error == ENOENT || error == ENOTDIR ? RegularFile::Outcome::Missing
                                               : RegularFile::Outcome::Unreadable;
}

}  // namespace

RegularFile::RegularFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may act on it (a tape
    // rewinds, a modem line is raised).
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        m_outcome = openOutcomeOf(errno);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        m_outcome = Outcome::NotRegular;
        return;
    }
    // O_NONBLOCK keeps the open of a pipe swapped in meanwhile from waiting
    // for a writer; the descriptor is checked again below.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        m_outcome = openOutcomeOf(errno);
        return;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_outcome = S_ISREG(info.st_mode) ? Outcome::Unreadable : Outcome::NotRegular;
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_outcome = Outcome::Read;
    m_identity = {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                  qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

RegularFile::~RegularFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

RegularFileRead RegularFile::readAll(qint64 maxBytes) {
    if (m_fd < 0) {
        return {m_outcome, {}};
    }
    if (m_identity.size > maxBytes) {
        return {Outcome::TooLarge, {}};
    }
    // One byte more than the file holds, to see it end; a file that grows
    // while it is read is followed up to the cap and no further.
    const qint64 limit = maxBytes + 1;
    QByteArray bytes(qsizetype(std::min<qint64>(m_identity.size + 1, limit)), Qt::Uninitialized);
    qsizetype got = 0;
    while (true) {
        if (got == bytes.size()) {
            if (bytes.size() >= limit) {
                break;
            }
            bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, limit)));
        }
        const ssize_t n = ::read(m_fd, bytes.data() + got, size_t(bytes.size() - got));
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

RegularFileRead readRegularFile(const QString& path, qint64 maxBytes) {
    return RegularFile(path).readAll(maxBytes);
}

}  // namespace velmora::platform
