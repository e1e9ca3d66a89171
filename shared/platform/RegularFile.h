#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace velmora::platform {

// A file the program keeps its own data or settings in, read only when it is
// a regular file: a device, a pipe or a socket in its place could block the
// program for ever or never end, and is never read.
struct RegularFileRead {
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Unreadable };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;  // the contents when Read
};

// Reads `path` when it is a regular file of at most `maxBytes` (checked on
// the open descriptor, and again while reading a file that grows).
RegularFileRead readRegularFile(const QString& path, qint64 maxBytes);

// A regular file opened for reading, for a reader that wants to know which
// file it has before it reads it. Anything else is never opened: the name is
// looked at first, then the descriptor (so nothing can be swapped in
// between), and the open never waits for a pipe's writer or a device.
class RegularFile final {
    Q_DISABLE_COPY_MOVE(RegularFile)

public:
    using Outcome = RegularFileRead::Outcome;

    // The same values for the same file unchanged, whatever name it is reached by.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Identity&) const = default;
    };

    explicit RegularFile(const QString& path);
    ~RegularFile();

    bool isOpen() const { return m_fd >= 0; }
    // Why the file is not open (Missing, NotRegular, Unreadable); Read when it is.
    Outcome outcome() const { return m_outcome; }
    // Of the open file, as it was when opened.
    const Identity& identity() const { return m_identity; }

    // The whole file when it holds at most `maxBytes`, read once.
    RegularFileRead readAll(qint64 maxBytes);

private:
    int m_fd = -1;
    Outcome m_outcome = Outcome::Missing;
    Identity m_identity;
};

}  // namespace velmora::platform
