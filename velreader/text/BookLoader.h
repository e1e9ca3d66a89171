#pragma once

#include <QString>

#include "velreader/text/BookText.h"

struct BookLoadResult {
    bool ok = false;
    BookText text;
    QString error;  // the message for the user when !ok
};

// Reads a book's whole file and converts it to GB18030 from the chosen
// encoding or the detected one (see BookText). The file is mapped rather than
// copied where it can be.
class BookLoader final {
public:
    static BookLoadResult load(const QString& path, const EncodingChoice& choice = {});

    // Chapter offsets are 32-bit signed numbers, so no text may be longer.
    static constexpr qint64 kMaxTextLength = 0x7FFFFFFF;
};
