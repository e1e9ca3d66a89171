#include "velreader/view/BookText.h"

#include <cstring>

#include "velreader/view/Gb18030Encoder.h"

namespace {

bool isAscii(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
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

}  // namespace

BookText BookText::fromFileBytes(QByteArray raw) {
    const QByteArrayView view(raw);
    if (view.startsWith("\xEF\xBB\xBF")) {
        return {Gb18030Encoder::fromUtf8Lenient(view.sliced(3)), TextEncoding::Utf8Bom};
    }
    if (view.startsWith("\xFF\xFE")) {
        return {Gb18030Encoder::fromUtf16(view.sliced(2), false), TextEncoding::Utf16Le};
    }
    if (view.startsWith("\xFE\xFF")) {
        return {Gb18030Encoder::fromUtf16(view.sliced(2), true), TextEncoding::Utf16Be};
    }
    // Plain ASCII is the same in every encoding: keep the bytes as they are.
    if (isAscii(view)) {
        return {std::move(raw), TextEncoding::Gb18030};
    }
    if (std::optional<QByteArray> converted = Gb18030Encoder::fromUtf8(view)) {
        raw.clear();
        return {std::move(*converted), TextEncoding::Utf8};
    }
    return {std::move(raw), TextEncoding::Gb18030};
}
