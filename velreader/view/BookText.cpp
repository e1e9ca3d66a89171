/*
 * Turns a file's bytes into GB18030 text and notes the encoding they came in. detect() returns
 * converted text for Unicode input, or none when the bytes can serve unchanged. Both factory
 * methods build on that result, and a mapped file that needs no conversion is used in place rather
 * than copied.
 */
#include "velreader/view/BookText.h"

#include <cstring>
#include <optional>

#include "velreader/view/Gb18030Encoder.h"
#include "velreader/view/MappedBookFile.h"

namespace {

bool isAscii(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    // Tests eight bytes at once through their top bits, which are clear in ASCII: 20 bytes take
    // two words and four single bytes. memcpy allows a read at an unaligned address.
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ULL) {
            return false;
        }
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A file's encoding, with its text when that is not the file's bytes.
struct Detected {
    TextEncoding encoding = TextEncoding::Gb18030;
    std::optional<QByteArray> converted;
};

Detected detect(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return {TextEncoding::Utf8Bom, Gb18030Encoder::fromUtf8Lenient(bytes.sliced(3))};
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return {TextEncoding::Utf16Le, Gb18030Encoder::fromUtf16(bytes.sliced(2), false)};
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return {TextEncoding::Utf16Be, Gb18030Encoder::fromUtf16(bytes.sliced(2), true)};
    }
    // Plain ASCII is the same in every encoding: keep the bytes as they are.
    if (isAscii(bytes)) {
        return {};
    }
    // Without a value the bytes are kept as GB18030, the default in Detected.
    if (std::optional<QByteArray> converted = Gb18030Encoder::fromUtf8(bytes)) {
        return {TextEncoding::Utf8, std::move(converted)};
    }
    return {};
}

}  // namespace

BookText BookText::fromFileBytes(QByteArray raw) {
    Detected found = detect(raw);
    if (found.converted) {
        raw.clear();
        return {std::move(*found.converted), found.encoding};
    }
    return {std::move(raw), found.encoding};
}

BookText BookText::fromMappedFile(std::shared_ptr<const MappedBookFile> file) {
    const QByteArrayView bytes = file->bytes();
    Detected found = detect(bytes);
    if (found.converted) {
        return {std::move(*found.converted), found.encoding};
    }
    BookText text(QByteArray::fromRawData(bytes.data(), bytes.size()), found.encoding);
    // fromRawData does not copy, so the text must share ownership of the mapping it points into.
    text.m_pFile = std::move(file);
    return text;
}
