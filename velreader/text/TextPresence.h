#pragma once

#include <QByteArrayView>
#include <QString>

#include "velreader/text/TextEncoding.h"

// Whether a file holds anything to read: a letter, digit, punctuation mark or
// symbol once decoded. Blanks, NULs, control bytes and bytes that decode to
// no character are no text, so an empty file, one of spaces or zeros, or
// binary data that decodes to nothing joins no bookrack. Stops at the first
// character found: a book answers as fast as its first line is read.
class TextPresence final {
public:
    TextPresence() = delete;

    static bool hasText(QByteArrayView bytes, const TextEncoding& encoding);
    // The file at `path` read in its detected encoding; false as well when
    // it cannot be read.
    static bool fileHasText(const QString& path);
};
