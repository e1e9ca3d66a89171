#include "velreader/view/Gb18030Encoder.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

// The bytes of one character packed big-endian into a number: below 0x100 a
// single byte, below 0x10000 two bytes, otherwise four.
using Packed = quint32;
constexpr Packed kReplacement = '?';

using BmpTable = std::array<Packed, 0x10000>;

Packed packBytes(const unsigned char* bytes, int length) {
    Packed value = 0;
    for (int i = 0; i < length; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Fills the table one character at a time through iconv; characters it
// cannot convert (the surrogate range) stay '?'.
std::unique_ptr<BmpTable> makeBmpTable() {
    auto table = std::make_unique<BmpTable>();
    table->fill(kReplacement);
    iconv_t cd = iconv_open("GB18030", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char32_t c = 0; c < 0x80; ++c) {
            (*table)[c] = c;
        }
        return table;
    }
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8), 0,
                               0};
        unsigned char out[8];
        char* inPtr = reinterpret_cast<char*>(in);
        size_t inLeft = sizeof in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
            const int length = static_cast<int>(sizeof out - outLeft);
            if (length == 1 || length == 2 || length == 4) {
                (*table)[c] = packBytes(out, length);
            }
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return table;
}

const BmpTable& bmpTable() {
    static const std::unique_ptr<BmpTable> table = makeBmpTable();
    return *table;
}

Packed encode(const BmpTable& table, char32_t c) {
    if (c < 0x10000) {
        return table[c];
    }
    // Planes 1 to 16 map in order onto the four-byte codes from 90 30 81 30.
    quint32 index = c - 0x10000;
    const auto b4 = 0x30 + index % 10;
    index /= 10;
    const auto b3 = 0x81 + index % 126;
    index /= 126;
    const auto b2 = 0x30 + index % 10;
    const auto b1 = 0x90 + index / 10;
    return (b1 << 24) | (b2 << 16) | (b3 << 8) | b4;
}

int packedLength(Packed p) {
    return p < 0x100 ? 1 : p < 0x10000 ? 2 : 4;
}

char* put(char* out, Packed p) {
    if (p < 0x100) {
        *out = static_cast<char>(p);
        return out + 1;
    }
    if (p < 0x10000) {
        out[0] = static_cast<char>(p >> 8);
        out[1] = static_cast<char>(p);
        return out + 2;
    }
    out[0] = static_cast<char>(p >> 24);
    out[1] = static_cast<char>(p >> 16);
    out[2] = static_cast<char>(p >> 8);
    out[3] = static_cast<char>(p);
    return out + 4;
}

// Decodes the UTF-8 sequence at `p`. Returns its length, or 0 when it is
// malformed; `cut` tells a well-formed start that the end of input cut off.
int decodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& c, bool& cut) {
    const unsigned char b0 = p[0];
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (p + i >= end) {
            cut = true;
            return 0;
        }
        const unsigned char b = p[i];
        if (b < low || b > high) {
            return 0;
        }
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (b & 0x3F);
    }
    return length;
}

bool asciiBlock(const unsigned char* p) {
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// Converts UTF-8 from `p`. Strict mode stops with an empty result at the
// first malformed sequence; lenient mode writes '?' for each bad byte.
// `countOnly` computes the exact output length without writing.
class Utf8Converter {
public:
    Utf8Converter(const unsigned char* p, const unsigned char* end, bool lenient)
        : m_p(p), m_end(end), m_lenient(lenient), m_table(bmpTable()) {}

    std::optional<qsizetype> countRest() const {
        Utf8Converter counter(m_p, m_end, m_lenient);
        qsizetype total = 0;
        while (counter.m_p < counter.m_end) {
            Packed packed;
            if (!counter.next(packed)) {
                return std::nullopt;
            }
            total += packedLength(packed);
        }
        return total;
    }

    std::optional<QByteArray> run() {
        // One output byte per input byte is enough for most Chinese text
        // (3 bytes become 2); when it is not, the exact rest is counted once.
        QByteArray out(m_end - m_p + 8, Qt::Uninitialized);
        char* dst = out.data();
        char* limit = out.data() + out.size();
        while (m_p < m_end) {
            if (limit - dst < 8) {
                const std::optional<qsizetype> rest = countRest();
                if (!rest) {
                    return std::nullopt;
                }
                const qsizetype used = dst - out.data();
                out.resize(used + *rest + 8);
                dst = out.data() + used;
                limit = out.data() + out.size();
            }
            if (m_end - m_p >= 8 && asciiBlock(m_p)) {
                std::memcpy(dst, m_p, 8);
                dst += 8;
                m_p += 8;
                continue;
            }
            Packed packed;
            if (!next(packed)) {
                return std::nullopt;
            }
            dst = put(dst, packed);
        }
        out.resize(dst - out.data());
        out.squeeze();
        return out;
    }

private:
    // The next character's bytes; false when strict mode meets a bad sequence.
    bool next(Packed& packed) {
        if (*m_p < 0x80) {
            packed = *m_p++;
            return true;
        }
        char32_t c;
        bool cut = false;
        const int length = decodeUtf8(m_p, m_end, c, cut);
        if (length == 0) {
            if (!m_lenient && !cut) {
                return false;
            }
            // A cut sequence ends the input; in lenient mode skip one byte.
            m_p = cut ? m_end : m_p + 1;
            packed = kReplacement;
            return true;
        }
        m_p += length;
        packed = encode(m_table, c);
        return true;
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
    bool m_lenient;
    const BmpTable& m_table;
};

const unsigned char* bytesOf(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

}  // namespace

std::optional<QByteArray> Gb18030Encoder::fromUtf8(QByteArrayView utf8) {
    return Utf8Converter(bytesOf(utf8), bytesOf(utf8) + utf8.size(), false).run();
}

QByteArray Gb18030Encoder::fromUtf8Lenient(QByteArrayView utf8) {
    return *Utf8Converter(bytesOf(utf8), bytesOf(utf8) + utf8.size(), true).run();
}

QByteArray Gb18030Encoder::fromUtf16(QByteArrayView utf16, bool bigEndian) {
    const unsigned char* bytes = bytesOf(utf16);
    const qsizetype units = utf16.size() / 2;
    const bool oddByte = utf16.size() % 2 != 0;
    const BmpTable& table = bmpTable();
    const auto unitAt = [&](qsizetype i) -> char32_t {
        const unsigned char a = bytes[2 * i];
        const unsigned char b = bytes[2 * i + 1];
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    // Walks the characters, handing each one's bytes to `sink`.
    const auto forEach = [&](auto&& sink) {
        for (qsizetype i = 0; i < units; ++i) {
            const char32_t u = unitAt(i);
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
                const char32_t low = unitAt(i + 1);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    sink(encode(table, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                    ++i;
                    continue;
                }
            }
            sink(u >= 0xD800 && u <= 0xDFFF ? kReplacement : table[u]);
        }
        if (oddByte) {
            sink(kReplacement);
        }
    };
    qsizetype length = 0;
    forEach([&](Packed p) { length += packedLength(p); });
    QByteArray out(length, Qt::Uninitialized);
    char* dst = out.data();
    forEach([&](Packed p) { dst = put(dst, p); });
    return out;
}
