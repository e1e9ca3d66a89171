/*
 * Judges a file by its first 21 bytes and its size, and returns at the first check that fails;
 * pageCount is set only when all of them pass.
 */
#include "alarmdesk/store/mdb/JetHeader.h"

#include <QFile>
#include <QFileInfo>

namespace alarmdesk::legacy {

namespace {

constexpr qint64 kPageSize = 4096;
// Header page, free-space map and the system catalog's definition at least.
constexpr qint64 kMinimumPages = 3;
constexpr int kVersionOffset = 0x14;
constexpr char kJet4 = 0x01;

}  // namespace

JetHeader JetHeader::check(const QString& path) {
    JetHeader header;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        header.error = MdbReadError::CannotOpen;
        return header;
    }
    const QByteArray first = file.read(kVersionOffset + 1);
    // The length 20 is given because the magic holds zero bytes, at which a plain C string would
    // end.
    static const QByteArray magic("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    if (first.size() < kVersionOffset + 1 || !first.startsWith(magic)) {
        header.error = MdbReadError::NotAccessFile;
        return header;
    }
    if (first[kVersionOffset] != kJet4) {
        header.error = MdbReadError::UnsupportedVersion;
        return header;
    }
    // For example, 12288 bytes pass with a pageCount of 3, while 8192 (two pages) and 12289 (not a
    // multiple) are both Truncated.
    const qint64 size = file.size();
    if (size % kPageSize != 0 || size < kMinimumPages * kPageSize) {
        header.error = MdbReadError::Truncated;
        return header;
    }
    header.pageCount = size / kPageSize;
    return header;
}

}  // namespace alarmdesk::legacy
