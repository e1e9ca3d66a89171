#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Fast conversion of whole books from Unicode to GB18030 bytes. A table of
// the Basic Multilingual Plane, made once from the system's converter, gives
// each character's bytes; the other planes follow GB18030's linear rule. The
// result is byte-identical to the system converter's, except that a character
// it cannot convert (a few private-use ones) becomes a single '?'.
class Gb18030Encoder final {
public:
    enum class Stop {
        Done,       // all input converted
        Cut,        // the input ends inside a well-formed sequence, left unread
        Malformed,  // strict mode met a malformed sequence, left unread
    };

    // No conversion writes more than this many bytes for `inputSize` bytes.
    static constexpr qsizetype outputBound(qsizetype inputSize) { return 2 * inputSize + 8; }

    // Converts UTF-8 from [in, end) to `out`, which must have room for
    // outputBound(end - in) bytes. Lenient mode writes '?' for each malformed
    // byte. Advances `in` past what was read and `out` past what was written.
    static Stop convertUtf8(const char*& in, const char* end, char*& out, bool lenient);

    // The text of `utf8`, or nothing when it is not well-formed UTF-8. A
    // sequence cut off by the end of the input is taken as one '?', so a file
    // truncated inside a character still counts as UTF-8.
    static std::optional<QByteArray> fromUtf8(QByteArrayView utf8);
    // Like fromUtf8, but every malformed byte becomes '?'.
    static QByteArray fromUtf8Lenient(QByteArrayView utf8);
    // The text of UTF-16 units in the given byte order; unpaired surrogates
    // and an odd last byte become '?'.
    static QByteArray fromUtf16(QByteArrayView utf16, bool bigEndian);
};
