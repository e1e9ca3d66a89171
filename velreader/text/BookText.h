#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include "velreader/text/Gb18030Encoder.h"
#include "velreader/text/TextEncoding.h"

class MappedBookFile;
class ScratchText;

// The text of one book as GB18030 bytes, so that byte-counted rules and byte
// offsets work the same whatever the file's encoding was. The bytes are
// followed by a NUL (QByteArray keeps one after its last byte).
//
// A book whose file already holds GB18030 bytes may keep them in the file's
// mapping: bytes() then does not own them, and every copy of the BookText
// keeps the mapping alive. Keep a BookText, not a copy of bytes(), for as
// long as the bytes are read.
class BookText final {
public:
    BookText() = default;
    BookText(QByteArray bytes, TextEncoding encoding)
        : m_pText(std::move(bytes)), m_encoding(encoding), m_detected(encoding) {}

    // Converts a file's bytes from the chosen encoding, or from the one
    // EncodingDetector finds. GB18030 (and GBK, ASCII, binary data) is kept
    // unchanged. What does not decode becomes '?', except that a detected
    // encoding the bytes do not decode in gives way: to Big5-HKSCS from
    // Big5, else to GB18030; a file detected as UTF-8 stays UTF-8.
    static BookText fromFileBytes(QByteArray raw, const EncodingChoice& choice = {});
    // The same for a mapped file, whose bytes are kept where they need no
    // conversion.
    static BookText fromMappedFile(std::shared_ptr<const MappedBookFile> file,
                                   const EncodingChoice& choice = {});

    const QByteArray& bytes() const { return m_pText; }
    quint32 length() const { return static_cast<quint32>(m_pText.size()); }
    // The encoding the file was read in.
    TextEncoding encoding() const { return m_encoding; }
    // The one it is read in without a choice; encoding() when none was made.
    TextEncoding detectedEncoding() const { return m_detected; }
    // Whether the bytes are the file's mapping rather than a copy.
    bool isMapped() const { return m_pFile != nullptr; }
    // After a pass over the whole text: a mapped file's pages are given back,
    // to be read again from the page cache as they are shown.
    void releaseResidentPages() const;

private:
    // The converted text of a UTF-8 file of at least this many bytes lives
    // in a scratch file.
    static constexpr qsizetype kScratchBytes = 1024 * 1024;
    // A UTF-8 book's text converted into a scratch file; none when it is
    // not UTF-8, small, or no scratch file can be had.
    static std::optional<BookText> inScratchFile(QByteArrayView bytes, const TextEncoding& encoding,
                                                 const Gb18030Encoder::InputDone& done);

    QByteArray m_pText;
    TextEncoding m_encoding = TextEncoding::Gb18030;
    TextEncoding m_detected = TextEncoding::Gb18030;
    std::shared_ptr<const MappedBookFile> m_pFile;
    // Where a large book's converted text lives instead of in memory.
    std::shared_ptr<const ScratchText> m_pScratch;
};
