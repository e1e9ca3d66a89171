#pragma once

#include <QByteArrayView>

#include "velreader/text/TextEncoding.h"

// Tells how a book's file was written, looking at a few samples of it so that
// a large book opens as fast as a small one:
//
// 1. a byte-order mark (UTF-8, UTF-16);
// 2. UTF-16 without one, by the zero bytes of its ASCII characters;
// 3. plain ASCII, the same in every encoding (kept as GB18030);
// 4. UTF-8, when every sample is well-formed UTF-8;
// 5. UTF-16 without a single ASCII character, by the kinds of its units;
// 6. otherwise uchardet's guess: Big5 (Big5-HKSCS when the samples need
//    it), GB18030, or another encoding it knows that the samples decode in.
//    An encoding of European or other single-byte text is taken only for
//    bytes that are no GB18030 text, as short Chinese texts are often
//    mistaken for one; a Korean or Japanese one for GB18030 text only when
//    it reads as that language; UTF-8 only for samples with hardly any
//    damage. Hong
//    Kong text, which uchardet names nothing, is Big5-HKSCS when the samples
//    without its own characters are Big5. No guess is GB18030.
//
// uchardet takes up to half a millisecond per kilobyte on text it finds
// hard (Hong Kong text), so the samples stay small.
class EncodingDetector final {
public:
    EncodingDetector() = delete;

    static TextEncoding detect(QByteArrayView bytes);

    // The samples: from the first byte that is not ASCII on, and a few from
    // further on, each starting after a line break. At most kSampleBytes in
    // all, however large the book.
    static constexpr qsizetype kHeadBytes = 8 * 1024;
    static constexpr qsizetype kMiddleBytes = 2 * 1024;
    static constexpr int kMiddleSamples = 3;
    static constexpr qsizetype kSampleBytes = kHeadBytes + kMiddleSamples * kMiddleBytes;
    // UTF-16 is told from the start of the file.
    static constexpr qsizetype kUtf16Bytes = 64 * 1024;
};
