#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

// A large book's converted text kept in an unnamed temporary file on disk,
// mapped read-only, instead of in the process's own memory: once the text has
// been cut into chapters its pages are given back to the page cache, which
// the kernel can write out and reclaim, and only the pages of what is shown
// are brought in again. The file's blocks are reserved before it is written,
// so a full disk refuses the file (the text then stays in memory) rather than
// losing pages later. The file disappears with the last copy of the text.
class ScratchText final {
    Q_DISABLE_COPY_MOVE(ScratchText)

public:
    // A file in `folder` (made when missing) holding `text`, followed by a
    // zero byte as a QByteArray's bytes are; null when the folder is not on
    // a disk (a file in memory would save nothing) or the file cannot be
    // made and written.
    static std::shared_ptr<ScratchText> holding(const QString& folder, const QByteArray& text);
    // The reader's folder for such files, in the user's cache folder.
    static QString defaultFolder();
    ~ScratchText();

    const char* data() const { return m_pBegin; }
    qsizetype size() const { return m_nSize; }
    // Gives the resident pages back (see above). Any thread.
    void releaseAll() const;

private:
    ScratchText(int fd, char* begin, std::size_t length, qsizetype size)
        : m_fd(fd), m_pBegin(begin), m_nLength(length), m_nSize(size) {}

    int m_fd;
    char* m_pBegin;
    std::size_t m_nLength;  // of the mapping
    qsizetype m_nSize;
};
