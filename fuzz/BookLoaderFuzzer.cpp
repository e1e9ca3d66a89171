// A book's file: encoding detection and conversion to GB18030, from bytes in
// memory and from a mapped file, which must agree.
#include <QString>

#include "fuzz/support/FuzzApplication.h"
#include "fuzz/support/MemoryFile.h"
#include "velreader/view/BookLoader.h"
#include "velreader/view/BookText.h"
#include "velreader/view/Gb18030Encoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    const BookText text = BookText::fromFileBytes(raw);
    // The chapter scan reads one byte past the text: a NUL must be there.
    FUZZ_CHECK(text.bytes().constData()[text.bytes().size()] == '\0');
    if (text.encoding() == TextEncoding::Gb18030) {
        FUZZ_CHECK(text.bytes() == raw);
    }
    if (text.encoding() == TextEncoding::Utf8) {
        // Whatever parts a large book is cut into, the text is the same.
        const std::optional<QByteArray> parts = Gb18030Encoder::fromUtf8InParts(raw, false, 3);
        FUZZ_CHECK(parts && *parts == text.bytes());
        FUZZ_CHECK(Gb18030Encoder::fromUtf8Lenient(raw) == text.bytes());
    }

    const velmora::fuzz::MemoryFile file(raw);
    const BookLoadResult loaded = BookLoader::load(file.path());
    FUZZ_CHECK(loaded.ok);
    FUZZ_CHECK(loaded.text.encoding() == text.encoding());
    FUZZ_CHECK(loaded.text.bytes() == text.bytes());
    FUZZ_CHECK(loaded.text.bytes().constData()[loaded.text.bytes().size()] == '\0');
    return 0;
}
