#include "velreader/text/ScratchText.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

bool isOnDisk(const QByteArray& folder) {
    struct statfs info {};
    if (statfs(folder.constData(), &info) != 0) {
        return false;
    }
    return info.f_type != TMPFS_MAGIC && info.f_type != RAMFS_MAGIC;
}

}  // namespace

QString ScratchText::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/velmora/velreader");
}

std::shared_ptr<ScratchText> ScratchText::holding(const QString& folder, const QByteArray& text) {
    if (text.size() <= 0 || !QDir().mkpath(folder)) {
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(folder);
    if (!isOnDisk(path)) {
        return nullptr;
    }
    const int fd = open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    // The blocks are reserved first, so the written pages can always reach
    // the disk; the zero byte after the text is the file's last.
    const auto length = static_cast<std::size_t>(text.size()) + 1;
    bool written = posix_fallocate(fd, 0, static_cast<off_t>(length)) == 0;
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t n = pwrite(fd, text.constData() + done, size_t(text.size() - done), done);
        written = n > 0;
        done += n;
    }
    void* begin = written ? mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (begin == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    return std::shared_ptr<ScratchText>(
        new ScratchText(fd, static_cast<char*>(begin), length, text.size()));
}

ScratchText::~ScratchText() {
    munmap(m_pBegin, m_nLength);
    close(m_fd);
}

void ScratchText::releaseAll() const {
    // Backed by the file, which holds every byte: the pages stay in the
    // page cache (and reach the disk), so dropping them loses nothing.
    madvise(m_pBegin, m_nLength, MADV_DONTNEED);
}
