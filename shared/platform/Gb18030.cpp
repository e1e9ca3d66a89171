/*
 * Converts text to and from GB18030 and measures or cuts the encoded bytes. Both directions run
 * one iconv loop, convert(), which hands each spot where iconv cannot go on to a function given by
 * the caller; that function consults the fallback table before it writes a replacement. Encoding
 * searches the table by character and decoding by code. Measuring reuses the encoder, while
 * cutting judges character lengths from the bytes alone.
 */
#include "shared/platform/Gb18030.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace velmora::platform {

namespace {

// Searched in both directions, so neither column may hold a duplicate, nor 0, which both lookups
// return for no match.
struct Fallback {
    char32_t c;
    quint32 code;
};

// The characters glibc's table leaves without a code. GB18030-2022 gave the
// first eighteen these four-byte codes when it moved their two-byte codes to
// standard characters (as glibc has). The last six keep FE51…FE91 in the
// standard, but glibc decodes those as supplementary ideographs, so they take
// the first unassigned codes after the Basic Multilingual Plane's.
constexpr std::array<Fallback, 24> kFallbacks = {{
    {0xE78D, 0x84318236}, {0xE78E, 0x84318237}, {0xE78F, 0x84318238}, {0xE790, 0x84318239},
    {0xE791, 0x84318330}, {0xE792, 0x84318331}, {0xE793, 0x84318332}, {0xE794, 0x84318333},
    {0xE795, 0x84318334}, {0xE796, 0x84318335}, {0xE81E, 0x82359037}, {0xE826, 0x82359038},
    {0xE82B, 0x82359039}, {0xE82C, 0x82359130}, {0xE832, 0x82359131}, {0xE843, 0x82359132},
    {0xE854, 0x82359133}, {0xE864, 0x82359134}, {0xE816, 0x8431A530}, {0xE817, 0x8431A531},
    {0xE818, 0x8431A532}, {0xE831, 0x8431A533}, {0xE83B, 0x8431A534}, {0xE855, 0x8431A535},
}};

// The length of the well-formed UTF-8 sequence at `p` and its character, or 0.
int decodeUtf8(const unsigned char* p, size_t left, char32_t& c) {
    const unsigned char b0 = p[0];
    const int length = b0 < 0x80   ? 1
                       : b0 < 0xC2 ? 0
                       : b0 < 0xE0 ? 2
                       : b0 < 0xF0 ? 3
                       : b0 < 0xF5 ? 4
                                   : 0;
    if (length == 0 || static_cast<size_t>(length) > left) {
        return 0;
    }
    // The shift keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For EE 9E 8D the value goes 0xE, 0x39E, 0xE78D.
    c = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Indexed by length: the smallest character that needs that many bytes. E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong.
    static constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = c >= kLowest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    return valid ? length : 0;
}

// Converts with glibc's iconv. Where iconv stops at input it cannot convert,
// `substitute(in, inLeft, out)` appends what stands for it and returns how many
// input bytes that covered (at least one), so a damaged field still yields the
// rest of its text.
template <typename Substitute>
QByteArray convert(const char* to, const char* from, const QByteArray& input,
                   Substitute substitute) {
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
    const auto makeRoom = [&](size_t needed) {
        // Resizing may move the buffer, so the write position is kept as an offset and dst is
        // rebuilt from it.
        const qsizetype used = dst - out.data();
        out.resize(out.size() * 2 + static_cast<qsizetype>(needed));
        dst = out.data() + used;
        outLeft = static_cast<size_t>(out.size() - used);
    };
    QByteArray replacement;
    while (inLeft > 0) {
        // iconv moves the pointers and counts past what it has converted even when it stops, so
        // the next round goes on from there.
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
        if (rc != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            makeRoom(0);
            continue;
        }
        // EILSEQ or EINVAL.
        replacement.clear();
        const int consumed =
            substitute(reinterpret_cast<const unsigned char*>(in), inLeft, replacement);
        // Replacements can outgrow the first estimate: 17 undecodable bytes start with a buffer of
        // 50, but 17 replacements of 3 bytes need 51.
        if (outLeft < static_cast<size_t>(replacement.size())) {
            makeRoom(static_cast<size_t>(replacement.size()));
        }
        memcpy(dst, replacement.constData(), static_cast<size_t>(replacement.size()));
        dst += replacement.size();
        outLeft -= static_cast<size_t>(replacement.size());
        in += consumed;
        inLeft -= static_cast<size_t>(consumed);
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

void appendCode(QByteArray& out, quint32 code) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>(code >> shift);
    }
}

}  // namespace

quint32 gb18030FallbackCode(char32_t c) {
    for (const Fallback& f : kFallbacks) {
        if (f.c == c) {
            return f.code;
        }
    }
    return 0;
}

char32_t gb18030FallbackChar(quint32 code) {
    for (const Fallback& f : kFallbacks) {
        if (f.code == code) {
            return f.c;
        }
    }
    return 0;
}

QByteArray toGb18030(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return convert("GB18030", "UTF-8", text.toUtf8(),
                   [](const unsigned char* in, size_t left, QByteArray& out) {
                       char32_t c = 0;
                       const int length = decodeUtf8(in, left, c);
                       if (const quint32 code = length > 0 ? gb18030FallbackCode(c) : 0) {
                           appendCode(out, code);
                       } else {
                           out += '?';
                       }
                       // A malformed sequence has length 0 but must still cover one byte, or
                       // convert() would meet it again for ever.
                       return std::max(length, 1);
                   });
}

QString fromGb18030(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    return QString::fromUtf8(convert(
        "UTF-8", "GB18030", bytes, [](const unsigned char* in, size_t left, QByteArray& out) {
            // With fewer than four bytes left the code is 0, which no table entry has, so a cut
            // sequence gets the replacement character.
            const quint32 code =
                left >= 4 ? (quint32{in[0]} << 24) | (in[1] << 16) | (in[2] << 8) | in[3] : 0;
            if (const char32_t c = gb18030FallbackChar(code)) {
                out += QString::fromUcs4(&c, 1).toUtf8();
                return 4;
            }
            out += "\xEF\xBF\xBD";
            return 1;
        }));
}

qsizetype gb18030Length(const QString& text) {
    return toGb18030(text).size();
}

// The caller keeps pos inside the data, as the lead byte is read unchecked. The second byte
// decides: a digit announces four bytes, 0x40 and above two. So 84 31 82 36 counts 4, but cut
// after three bytes its lead counts 1.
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
    // The walk begins at the start because a second byte can look like a lead byte or ASCII. With
    // characters of 1, 2 and 2 bytes and maxBytes 4, pos goes 0, 1, 3 and stops, giving 3 bytes.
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
