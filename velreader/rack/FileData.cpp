/*
 * Converts a bookrack record between its struct and its fixed 560-byte form, and its text fields
 * between GB18030 and QString. Numbers pass through put and get, which fix the byte order on any
 * machine, and floats go through an integer of the same size. toBytes and fromBytes take their
 * positions from the struct's own offsets, so a change to the fields changes the file format. The
 * caller provides a buffer of at least 560 bytes.
 */
#include "velreader/rack/FileData.h"

#include <QFileInfo>
#include <QtEndian>

#include <bit>
#include <cstring>

#include "shared/platform/Gb18030.h"

namespace {

QString readTextField(const char (&field)[FileData::kTextFieldSize]) {
    // A field without its NUL (a damaged file) is read to its end, never beyond.
    const void* nul = std::memchr(field, '\0', sizeof field);
    const qsizetype length = nul ? static_cast<const char*>(nul) - field : qsizetype(sizeof field);
    return velmora::platform::fromGb18030(QByteArray(field, length));
}

void writeTextField(char (&field)[FileData::kTextFieldSize], const QString& text) {
    // One byte of the 260 is held back, so the zeroing below leaves a NUL after even the longest
    // text.
    const QByteArray bytes =
        velmora::platform::gb18030Prefix(velmora::platform::toGb18030(text), sizeof field - 1);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

template <typename T>
void put(char* out, qsizetype offset, T value) {
    qToLittleEndian(value, out + offset);
}

template <typename T>
T get(const char* in, qsizetype offset) {
    return qFromLittleEndian<T>(in + offset);
}

// The bits are carried over unchanged as a quint32 and ordered like any other number, so the value
// read back is exactly the one written.
void putFloat(char* out, qsizetype offset, float value) {
    put(out, offset, std::bit_cast<quint32>(value));
}

float getFloat(const char* in, qsizetype offset) {
    return std::bit_cast<float>(get<quint32>(in, offset));
}

}  // namespace

FileData FileData::forImport(const QString& path) {
    FileData record;
    const QString fileName = QFileInfo(path).fileName();
    // A file named just ".txt" is not longer than 4 characters and keeps its whole name, as the
    // title would be empty otherwise. "Novel.TXT" becomes "Novel".
    const bool txt = fileName.size() > 4 && fileName.endsWith(u".txt", Qt::CaseInsensitive);
    record.setName(txt ? fileName.chopped(4) : fileName);
    record.setPath(path);
    return record;
}

QString FileData::name() const {
    return readTextField(szName);
}

QString FileData::path() const {
    return readTextField(szPath);
}

void FileData::setName(const QString& name) {
    writeTextField(szName, name);
}

void FileData::setPath(const QString& path) {
    writeTextField(szPath, path);
}

void FileData::toBytes(char* out) const {
    std::memcpy(out + offsetof(FileData, szName), szName, sizeof szName);
    std::memcpy(out + offsetof(FileData, szPath), szPath, sizeof szPath);
    put(out, offsetof(FileData, nChapterCount), nChapterCount);
    put(out, offsetof(FileData, nCurChapter), nCurChapter);
    put(out, offsetof(FileData, nFirstLine), nFirstLine);
    put(out, offsetof(FileData, bJoined), bJoined);
    putFloat(out, offsetof(FileData, fPageFraction), fPageFraction);
    putFloat(out, offsetof(FileData, fProgress), fProgress);
    // The reserved fields are written as they were read, so whatever a file holds there survives a
    // load and save.
    put(out, offsetof(FileData, dReserved), std::bit_cast<quint64>(dReserved));
    put(out, offsetof(FileData, nReserved), nReserved);
    // nReserved takes bytes 552 to 555; these are the filler bytes 556 to 559, set so that no
    // leftover buffer content reaches the file.
    put(out, offsetof(FileData, nReserved) + 4, qint32(0));
}

FileData FileData::fromBytes(const char* in) {
    FileData record;
    std::memcpy(record.szName, in + offsetof(FileData, szName), sizeof record.szName);
    std::memcpy(record.szPath, in + offsetof(FileData, szPath), sizeof record.szPath);
    record.nChapterCount = get<qint32>(in, offsetof(FileData, nChapterCount));
    record.nCurChapter = get<qint32>(in, offsetof(FileData, nCurChapter));
    record.nFirstLine = get<qint32>(in, offsetof(FileData, nFirstLine));
    record.bJoined = get<qint32>(in, offsetof(FileData, bJoined));
    record.fPageFraction = getFloat(in, offsetof(FileData, fPageFraction));
    record.fProgress = getFloat(in, offsetof(FileData, fProgress));
    record.dReserved = std::bit_cast<double>(get<quint64>(in, offsetof(FileData, dReserved)));
    record.nReserved = get<qint32>(in, offsetof(FileData, nReserved));
    return record;
}
