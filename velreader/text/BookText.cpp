#include "velreader/text/BookText.h"

#include <optional>

#include "velreader/text/EncodingDetector.h"
#include "velreader/text/Gb18030Encoder.h"
#include "velreader/text/IconvText.h"
#include "velreader/text/MappedBookFile.h"

namespace {

// A file's text in the encoding it was read in; no text when that is the
// file's bytes as they are.
struct ConvertedBook {
    TextEncoding encoding;
    std::optional<QByteArray> text;
};

QByteArrayView withoutByteOrderMark(QByteArrayView bytes, const char* mark) {
    return bytes.startsWith(mark) ? bytes.sliced(qstrlen(mark)) : bytes;
}

ConvertedBook convertWithIconv(QByteArrayView bytes, const TextEncoding& encoding, bool chosen) {
    if (std::optional<QByteArray> text = IconvText::toGb18030(bytes, encoding.name(), chosen)) {
        return {encoding, std::move(text)};
    }
    if (encoding.kind() == TextEncoding::Big5) {
        return convertWithIconv(bytes, TextEncoding::Big5Hkscs, true);
    }
    return {TextEncoding::Gb18030, std::nullopt};
}

// `chosen`: the user asked for this encoding, so it is kept whatever does not
// decode; a detected one gives way (see BookText::fromFileBytes).
// `done`, when given, is told of the input read for good (a mapped file gives
// those pages back).
ConvertedBook convertBook(QByteArrayView bytes, const TextEncoding& encoding, bool chosen,
                          const Gb18030Encoder::InputDone& done = {}) {
    switch (encoding.kind()) {
        case TextEncoding::Gb18030:
            return {encoding, std::nullopt};
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            // Well-formed UTF-8 reads the same leniently; damaged reads on.
            return {encoding, Gb18030Encoder::fromUtf8Lenient(
                                  withoutByteOrderMark(bytes, "\xEF\xBB\xBF"), done)};
        case TextEncoding::Utf16Le:
            return {encoding,
                    Gb18030Encoder::fromUtf16(withoutByteOrderMark(bytes, "\xFF\xFE"), false)};
        case TextEncoding::Utf16Be:
            return {encoding,
                    Gb18030Encoder::fromUtf16(withoutByteOrderMark(bytes, "\xFE\xFF"), true)};
        case TextEncoding::Big5:
        case TextEncoding::Big5Hkscs:
        case TextEncoding::Other:
            return convertWithIconv(bytes, encoding,
                                    chosen || encoding.kind() == TextEncoding::Big5Hkscs);
    }
    return {TextEncoding::Gb18030, std::nullopt};
}

struct ReadBook {
    ConvertedBook converted;
    TextEncoding detected;
};

ReadBook readBook(QByteArrayView bytes, const EncodingChoice& choice,
                  const Gb18030Encoder::InputDone& done = {}) {
    if (choice) {
        const TextEncoding detected = EncodingDetector::detect(bytes);
        return {convertBook(bytes, *choice, true, done), detected};
    }
    ConvertedBook converted = convertBook(bytes, EncodingDetector::detect(bytes), false, done);
    const TextEncoding detected = converted.encoding;
    return {std::move(converted), detected};
}

}  // namespace

void BookText::releaseResidentPages() const {
    if (m_pFile) {
        m_pFile->releaseAll();
    }
}

BookText BookText::fromFileBytes(QByteArray raw, const EncodingChoice& choice) {
    ReadBook found = readBook(raw, choice);
    BookText text;
    if (found.converted.text) {
        raw.clear();
        text.m_pText = std::move(*found.converted.text);
    } else {
        text.m_pText = std::move(raw);
    }
    text.m_encoding = found.converted.encoding;
    text.m_detected = found.detected;
    return text;
}

BookText BookText::fromMappedFile(std::shared_ptr<const MappedBookFile> file,
                                  const EncodingChoice& choice) {
    const QByteArrayView bytes = file->bytes();
    const MappedBookFile* mapped = file.get();
    // Offsets of the input after a byte-order mark are a few bytes early:
    // a page given back too soon is only read again.
    ReadBook found = readBook(
        bytes, choice, [mapped](qsizetype from, qsizetype to) { mapped->release(from, to); });
    BookText text;
    if (found.converted.text) {
        text.m_pText = std::move(*found.converted.text);
    } else {
        text.m_pText = QByteArray::fromRawData(bytes.data(), bytes.size());
        text.m_pFile = std::move(file);
    }
    text.m_encoding = found.converted.encoding;
    text.m_detected = found.detected;
    return text;
}
