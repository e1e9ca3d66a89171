#pragma once

#include <QByteArrayView>
#include <QString>

// Turns short pieces of the book's GB18030 bytes (single lines) into text
// quickly enough to do it for every line of a large book: one- and two-byte
// characters through a table made once from the encoder's table, anything
// else (four-byte characters, malformed bytes) through the system converter.
// The result is the same as velmora::platform::fromGb18030's.
class LineDecoder final {
public:
    static QString decode(QByteArrayView bytes);
    // Decodes into `out` (reusing its storage).
    static void decode(QByteArrayView bytes, QString& out);
};
