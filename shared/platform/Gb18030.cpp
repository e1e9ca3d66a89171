#include "shared/platform/Gb18030.h"

#include <iconv.h>

#include <cerrno>

namespace velmora::platform {

namespace {

// Converts with glibc's iconv. Invalid input bytes are replaced one by one so
// that a damaged field still yields the rest of its text.
QByteArray convert(const char* to, const char* from, const QByteArray& input,
                   const QByteArray& replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    QByteArray out;
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char* dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
        if (rc != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: skip one byte and put the replacement in its place.
        if (outLeft < static_cast<size_t>(replacement.size())) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2 + replacement.size());
            dst = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
        }
        memcpy(dst, replacement.constData(), static_cast<size_t>(replacement.size()));
        dst += replacement.size();
        outLeft -= static_cast<size_t>(replacement.size());
        ++in;
        --inLeft;
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

}  // namespace

QByteArray toGb18030(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return convert("GB18030", "UTF-8", text.toUtf8(), QByteArrayLiteral("?"));
}

QString fromGb18030(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    return QString::fromUtf8(convert("UTF-8", "GB18030", bytes, QByteArrayLiteral("\xEF\xBF\xBD")));
}

qsizetype gb18030Length(const QString& text) { return toGb18030(text).size(); }

int gb18030CharLength(const char* data, qsizetype size, qsizetype pos) {
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    const unsigned char lead = byteAt(pos);
    if (lead < 0x81 || lead == 0xFF || pos + 1 >= size) {
        return 1;
    }
    const unsigned char second = byteAt(pos + 1);
    if (second >= 0x30 && second <= 0x39) {
        if (pos + 3 < size && byteAt(pos + 2) >= 0x81 && byteAt(pos + 2) <= 0xFE &&
            byteAt(pos + 3) >= 0x30 && byteAt(pos + 3) <= 0x39) {
            return 4;
        }
        return 1;
    }
    if (second >= 0x40 && second <= 0xFE && second != 0x7F) {
        return 2;
    }
    return 1;
}

QByteArray gb18030Prefix(const QByteArray& bytes, qsizetype maxBytes) {
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const int len = gb18030CharLength(bytes.constData(), bytes.size(), pos);
        if (pos + len > maxBytes) {
            break;
        }
        pos += len;
    }
    return bytes.left(pos);
}

}  // namespace velmora::platform
