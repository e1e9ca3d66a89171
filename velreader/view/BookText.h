#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class MappedBookFile;

// How a book's file was written.
enum class TextEncoding { Gb18030, Utf8, Utf8Bom, Utf16Le, Utf16Be };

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
        : m_pText(std::move(bytes)), m_encoding(encoding) {}

    // Detects the encoding of a file's bytes and converts them: a byte-order
    // mark tells UTF-8 and UTF-16; otherwise well-formed UTF-8 is UTF-8 and
    // anything else (GBK, GB18030, binary data) is taken as GB18030 unchanged.
    static BookText fromFileBytes(QByteArray raw);
    // The same for a mapped file, whose bytes are kept where they need no
    // conversion.
    static BookText fromMappedFile(std::shared_ptr<const MappedBookFile> file);

    const QByteArray& bytes() const { return m_pText; }
    quint32 length() const { return static_cast<quint32>(m_pText.size()); }
    TextEncoding encoding() const { return m_encoding; }
    // Whether the bytes are the file's mapping rather than a copy.
    bool isMapped() const { return m_pFile != nullptr; }

private:
    QByteArray m_pText;
    TextEncoding m_encoding = TextEncoding::Gb18030;
    std::shared_ptr<const MappedBookFile> m_pFile;
};
