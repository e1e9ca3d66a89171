#include "velreader/text/BookText.h"

#include <optional>

#include "velreader/text/EncodingDetector.h"
#include "velreader/text/Gb18030Encoder.h"
#include "velreader/text/IconvText.h"
#include "velreader/text/MappedBookFile.h"
#include "velreader/text/ScratchText.h"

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

ReadBook readBook(QByteArrayView bytes, const EncodingChoice& choice) {
    if (choice) {
        return {convertBook(bytes, *choice, true), EncodingDetector::detect(bytes)};
    }
    ConvertedBook converted = convertBook(bytes, EncodingDetector::detect(bytes), false);
    const TextEncoding detected = converted.encoding;
    return {std::move(converted), detected};
}

}  // namespace

void BookText::releaseResidentPages() const {
    if (m_pFile) {
        m_pFile->releaseAll();
    }
    if (m_pScratch) {
        m_pScratch->releaseAll();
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

std::optional<BookText> BookText::inScratchFile(QByteArrayView bytes, const TextEncoding& encoding,
                                                const Gb18030Encoder::InputDone& done) {
    if (encoding.kind() != TextEncoding::Utf8 && encoding.kind() != TextEncoding::Utf8Bom) {
        return std::nullopt;
    }
    const QByteArrayView input = withoutByteOrderMark(bytes, "\xEF\xBB\xBF");
    if (input.size() < kScratchBytes) {
        return std::nullopt;
    }
    // Converted in memory (as fast as it gets), then handed to the file.
    const QByteArray converted = Gb18030Encoder::fromUtf8Lenient(input, done);
    std::shared_ptr<ScratchText> scratch =
        ScratchText::holding(ScratchText::defaultFolder(), converted);
    BookText text;
    if (scratch) {
        text.m_pText = QByteArray::fromRawData(scratch->data(), scratch->size());
        text.m_pScratch = std::move(scratch);
    } else {
        text.m_pText = converted;
    }
    text.m_encoding = encoding;
    return text;
}

BookText BookText::fromMappedFile(std::shared_ptr<const MappedBookFile> file,
                                  const EncodingChoice& choice) {
    const QByteArrayView bytes = file->bytes();
    const MappedBookFile* mapped = file.get();
    // Offsets of the input after a byte-order mark are a few bytes early:
    // a page given back too soon is only read again.
    Gb18030Encoder::InputDone done;
    if (!mapped->isBroughtInWhole()) {
        done = [mapped](qsizetype from, qsizetype to) { mapped->release(from, to); };
    }
    const TextEncoding detected = EncodingDetector::detect(bytes);
    const TextEncoding wanted = choice ? *choice : detected;
    if (std::optional<BookText> scratch = inScratchFile(bytes, wanted, done)) {
        scratch->m_detected = detected;
        return std::move(*scratch);
    }
    ConvertedBook converted = convertBook(bytes, wanted, choice.has_value(), done);
    BookText text;
    if (converted.text) {
        text.m_pText = std::move(*converted.text);
    } else {
        text.m_pText = QByteArray::fromRawData(bytes.data(), bytes.size());
        text.m_pFile = std::move(file);
    }
    text.m_encoding = converted.encoding;
    text.m_detected = choice ? detected : converted.encoding;
    return text;
}
