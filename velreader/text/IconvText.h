#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Text in an encoding that glibc's iconv knows (Big5, Big5-HKSCS, EUC-TW,
// Shift_JIS, …), decoded through it. `encoding` is iconv's name.
//
// Strict decoding gives nothing at the first byte that starts no character;
// lenient decoding puts '?' for each such byte. Either takes a character cut
// off by the end as one '?', so a file truncated inside one still decodes.
class IconvText final {
public:
    IconvText() = delete;

    // Whether iconv can decode `encoding` at all.
    static bool knows(const QByteArray& encoding);
    // The book's bytes as GB18030 bytes (see BookText), converted in parts
    // on as many threads as a large book needs. Nothing when strict decoding
    // fails or iconv does not know the encoding.
    static std::optional<QByteArray> toGb18030(QByteArrayView bytes, const QByteArray& encoding,
                                               bool lenient);
    // The same conversion in exactly `parts` parts; the result never depends
    // on `parts`.
    static std::optional<QByteArray> toGb18030InParts(QByteArrayView bytes,
                                                      const QByteArray& encoding, bool lenient,
                                                      int parts);
    // The text of `bytes`, decoded leniently with U+FFFD in place of '?';
    // empty when iconv does not know the encoding.
    static QString decode(QByteArrayView bytes, const QByteArray& encoding);
    // Whether `bytes` decode strictly.
    static bool isWellFormed(QByteArrayView bytes, const QByteArray& encoding);
};
