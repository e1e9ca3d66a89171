#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

// One book of the bookrack with its reading position. The layout is the one
// of the bookrack file, byte for byte: 560 bytes, numbers little-endian,
// floats IEEE 754, text fields in GB18030 (a superset of GBK) and
// NUL-terminated; the last four bytes are alignment filler.
struct alignas(8) FileData {
    static constexpr qsizetype kRecordSize = 560;
    static constexpr qsizetype kTextFieldSize = 260;

    char szName[kTextFieldSize] = {};  // title shown in the bookrack
    char szPath[kTextFieldSize] = {};  // full path of the text file
    qint32 nChapterCount = 1;          // chapters found at the last opening
    qint32 nCurChapter = 1;            // chapter being read, from 1
    qint32 nFirstLine = 0;             // first visible line when last closed
    qint32 bJoined = 0;                // 1: shown joined to the chapter before
    float fPageFraction = 0.0f;        // scroll fraction at the last update
    float fProgress = 0.0f;            // share of the whole book read, 0..1
    double dReserved = 0.0;
    qint32 nReserved = 0;

    // The record of a newly imported book: its name is the file name without
    // a ".txt" extension (any case), or the whole file name otherwise.
    static FileData forImport(const QString& path);

    QString name() const;
    QString path() const;
    // Stores the text in GB18030, cut to at most 259 bytes on a character
    // boundary; the rest of the field is zeroed.
    void setName(const QString& name);
    void setPath(const QString& path);

    // The record as its 560 file bytes; the filler is written as zero.
    void toBytes(char* out) const;
    // The record from 560 file bytes, taken as stored without any check.
    static FileData fromBytes(const char* in);
};

static_assert(sizeof(FileData) == FileData::kRecordSize);
static_assert(offsetof(FileData, szName) == 0);
static_assert(offsetof(FileData, szPath) == 260);
static_assert(offsetof(FileData, nChapterCount) == 520);
static_assert(offsetof(FileData, nCurChapter) == 524);
static_assert(offsetof(FileData, nFirstLine) == 528);
static_assert(offsetof(FileData, bJoined) == 532);
static_assert(offsetof(FileData, fPageFraction) == 536);
static_assert(offsetof(FileData, fProgress) == 540);
static_assert(offsetof(FileData, dReserved) == 544);
static_assert(offsetof(FileData, nReserved) == 552);
