// A book's file: encoding detection and conversion to GB18030, from bytes in
// memory and from a mapped file, which must agree; the encodings a user can
// choose, and the check for text at import.
#include <QString>

#include "fuzz/support/FuzzApplication.h"
#include "fuzz/support/MemoryFile.h"
#include "velreader/text/BookLoader.h"
#include "velreader/text/BookText.h"
#include "velreader/text/EncodingDetector.h"
#include "velreader/text/Gb18030Encoder.h"
#include "velreader/text/IconvText.h"
#include "velreader/text/TextPresence.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    const BookText text = BookText::fromFileBytes(raw);
    // Read as detected, or as what the detected encoding gives way to.
    const TextEncoding detected = EncodingDetector::detect(raw);
    FUZZ_CHECK(text.encoding() == detected || text.encoding() == TextEncoding::Gb18030 ||
               (detected == TextEncoding::Big5 && text.encoding() == TextEncoding::Big5Hkscs));
    // The chapter scan reads one byte past the text: a NUL must be there.
    FUZZ_CHECK(text.bytes().constData()[text.bytes().size()] == '\0');
    if (text.encoding() == TextEncoding::Gb18030) {
        FUZZ_CHECK(text.bytes() == raw);
    }
    if (text.encoding() == TextEncoding::Utf8) {
        // Whatever parts a large book is cut into, the text is the same.
        FUZZ_CHECK(Gb18030Encoder::fromUtf8InParts(raw, true, 3) == text.bytes());
        FUZZ_CHECK(Gb18030Encoder::fromUtf8Lenient(raw) == text.bytes());
    }
    if (text.encoding() == TextEncoding::Big5Hkscs) {
        FUZZ_CHECK(IconvText::toGb18030InParts(raw, "BIG5-HKSCS", true, 3) == text.bytes());
    }
    TextPresence::hasText(raw, text.encoding());

    const velmora::fuzz::MemoryFile file(raw);
    const BookLoadResult loaded = BookLoader::load(file.path());
    FUZZ_CHECK(loaded.ok);
    FUZZ_CHECK(loaded.text.encoding() == text.encoding());
    FUZZ_CHECK(loaded.text.bytes() == text.bytes());
    FUZZ_CHECK(loaded.text.bytes().constData()[loaded.text.bytes().size()] == '\0');

    // Each encoding a user may choose reads any bytes.
    for (const TextEncoding::Kind kind :
         {TextEncoding::Utf8, TextEncoding::Big5, TextEncoding::Big5Hkscs, TextEncoding::Utf16Be}) {
        const BookText chosen = BookText::fromFileBytes(raw, TextEncoding(kind));
        FUZZ_CHECK(chosen.encoding() == TextEncoding(kind));
        FUZZ_CHECK(chosen.detectedEncoding() == detected);
        FUZZ_CHECK(chosen.bytes().constData()[chosen.bytes().size()] == '\0');
    }
    return 0;
}
