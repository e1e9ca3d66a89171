#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

// Fast conversion of whole books from Unicode to GB18030 bytes, giving what
// velmora::platform::toGb18030 gives. A table of the Basic Multilingual Plane,
// made once from the system's converter, gives each character's bytes; the
// other planes follow GB18030's linear rule, except the few characters the
// converter gives two-byte codes. The result is byte-identical to the system
// converter's wherever it converts; the private-use characters it cannot
// convert take the shared fallback codes (gb18030FallbackCode), which
// velmora::platform::fromGb18030 decodes back to them.
class Gb18030Encoder final {
public:
    // The text of `utf8`, or nothing when it is not well-formed UTF-8. A
    // sequence cut off by the end of the input is taken as one '?', so a file
    // truncated inside a character still counts as UTF-8.
    static std::optional<QByteArray> fromUtf8(QByteArrayView utf8);
    // Like fromUtf8, but every malformed byte becomes '?'.
    static QByteArray fromUtf8Lenient(QByteArrayView utf8);
    // Called from the converting threads with each stretch [from, to) of the
    // input that has been read for good, so that a mapped file can give
    // its pages back while a large book is converted.
    using InputDone = std::function<void(qsizetype from, qsizetype to)>;
    static QByteArray fromUtf8Lenient(QByteArrayView utf8, const InputDone& done);
    // The same conversions done in `parts` pieces on as many threads, as
    // large books are; the result never depends on `parts`.
    static std::optional<QByteArray> fromUtf8InParts(QByteArrayView utf8, bool lenient, int parts);
    // The text of UTF-16 units in the given byte order; unpaired surrogates
    // and an odd last byte become '?'.
    static QByteArray fromUtf16(QByteArrayView utf16, bool bigEndian);
    // The same in `parts` pieces on as many threads; the result never
    // depends on `parts`.
    static QByteArray fromUtf16InParts(QByteArrayView utf16, bool bigEndian, int parts);
};
