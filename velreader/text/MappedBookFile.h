#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

// A book's file mapped read-only into memory, so that opening a large book
// neither copies it nor fills fresh memory with it. The bytes are followed by
// at least one zero byte, as a QByteArray's are. If another program
// truncates the file meanwhile, the lost part reads as zeros (see
// TruncationGuard) instead of ending the program.
class MappedBookFile final {
    Q_DISABLE_COPY_MOVE(MappedBookFile)

public:
    enum class Use {
        Whole,  // read through: its pages are brought in at once
        Part,   // only a little of it is read
    };
    // Maps the first `size` bytes of the open file `fd`; nothing when the
    // file cannot be mapped or is empty (the caller then reads it instead).
    static std::shared_ptr<const MappedBookFile> map(int fd, qsizetype size, Use use = Use::Whole);
    ~MappedBookFile();

    QByteArrayView bytes() const { return {m_pBegin, m_nSize}; }
    // Gives back the resident pages wholly inside bytes [from, to): the
    // process no longer holds them, and reading them again brings them back
    // from the page cache (or the disk). Any thread.
    void release(qsizetype from, qsizetype to) const;
    void releaseAll() const { release(0, m_nSize); }
    // Whether all its pages were brought in when it was mapped (a book of
    // moderate size read through): giving them back as they are read would
    // only cost time then.
    bool isBroughtInWhole() const { return m_bWhole; }

private:
    MappedBookFile(char* begin, qsizetype size, std::size_t length, bool whole)
        : m_pBegin(begin), m_nSize(size), m_nLength(length), m_bWhole(whole) {}

    char* m_pBegin;
    qsizetype m_nSize;
    std::size_t m_nLength;  // of the whole mapping, with the zero page after the file
    bool m_bWhole;
};
