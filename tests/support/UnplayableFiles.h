#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstring>
#include <vector>

#include "shared/platform/SoundFile.h"

namespace velmora::test {

// A name that is no regular sound file under the cap.
struct Unplayable {
    const char* what;
    QString path;
};

constexpr qint64 kWaveHeaderBytes = 44;

// The header of a mono 16-bit WAV file at 44.1 kHz with `dataBytes` of samples.
inline QByteArray waveHeader(quint32 dataBytes) {
    QByteArray header;
    const auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) {
            header.append(char((v >> (8 * i)) & 0xff));
        }
    };
    const auto put16 = [&](quint16 v) {
        header.append(char(v & 0xff));
        header.append(char(v >> 8));
    };
    header.append("RIFF");
    put32(36 + dataBytes);
    header.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(44100);
    put32(44100 * 2);
    put16(2);
    put16(16);
    header.append("data");
    put32(dataBytes);
    return header;
}

// One of each kind a sound file must never be, made in `folder`: a pipe
// (whose open or read would never end), /dev/zero and a link to it (never
// ending), the folder itself, a socket, and a sparse file one byte over the
// cap that would otherwise play.
inline std::vector<Unplayable> unplayableFiles(const QString& folder) {
    const QDir dir(folder);
    const QString fifo = dir.filePath(QStringLiteral("pipe.wav"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A sound that would play, were it read: a WAV header, then silence
    // that takes no disk space.
    const QString big = dir.filePath(QStringLiteral("big.wav"));
    const qint64 bigSize = velmora::platform::SoundFile::kMaxBytes + 1;
    QFile file(big);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(waveHeader(quint32(bigSize - kWaveHeaderBytes)));
    EXPECT_TRUE(file.resize(bigSize));
    file.close();
    const QString socketPath = dir.filePath(QStringLiteral("socket.wav"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the socket file stays
    const QString zeros = dir.filePath(QStringLiteral("zeros.wav"));
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeros));
    return {{"fifo", fifo},
            {"/dev/zero", QStringLiteral("/dev/zero")},
            {"link to /dev/zero", zeros},
            {"folder", folder},
            {"socket", socketPath},
            {"over the cap", big}};
}

}  // namespace velmora::test
