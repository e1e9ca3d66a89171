#include "velreader/text/Gb18030Encoder.h"

#include <QtEndian>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "velreader/text/ConversionParts.h"
#include "velreader/text/Gb18030Table.h"
#include "velreader/text/LargeBuffer.h"

namespace {

// The bytes of one character packed big-endian into a number: below 0x100 a
// single byte, below 0x10000 two bytes, otherwise four.
using Packed = quint32;
constexpr Packed kReplacement = '?';

using Tables = Gb18030Table;
using BmpTable = decltype(Gb18030Table::bmp);

// Made by the build from the system's converter (see MakeGb18030Table.cpp),
// so no run pays for asking it about every character.
const Tables& tables() {
    return kGb18030Table;
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

Packed encode(const Tables& tables, char32_t c) {
    if (c < 0x10000) {
        return tables.bmp[c];
    }
    for (const auto& [exception, code] : tables.supplementary) {
        if (exception == c) {
            return code;
        }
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

// Writes a character's bytes; needs room for four bytes whatever its length.
char* put(char* out, Packed p) {
    const int length = packedLength(p);
    const quint32 bigEndian = qToBigEndian(p << (8 * (4 - length)));
    std::memcpy(out, &bigEndian, sizeof bigEndian);
    return out + length;
}

// Decodes the UTF-8 sequence at `p` (not ASCII). Returns its length, or 0 when
// it is malformed; `cut` tells a well-formed start that `end` cut off.
int decodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& c, bool& cut) {
    const unsigned char b0 = p[0];
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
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

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

const unsigned char* bytesOf(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

enum class Stop {
    Done,       // all input converted
    Cut,        // the input ends inside a well-formed sequence, left unread
    Malformed,  // strict mode met a malformed sequence, left unread
};

// No conversion writes more than this for `inputSize` bytes: one byte becomes
// at most two (a two-byte sequence may need a four-byte code), and put()
// stores four bytes at a time.
qsizetype outputBound(qsizetype inputSize) {
    return 2 * inputSize + 8;
}

// Converts UTF-8 from [in, end) to `out`, which has room for outputBound()
// bytes. Lenient mode writes '?' for each malformed byte. Advances `in` past
// what was read and `out` past what was written.
Stop convertUtf8(const char*& in, const char* end, char*& out, bool lenient) {
    // Locals only: stores through `char*` would otherwise force every member
    // and argument to be reloaded after each write.
    const Tables& all = tables();
    const BmpTable& table = all.bmp;
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    char* dst = out;
    Stop result = Stop::Done;
    while (p < stop) {
        if (stop - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                std::memcpy(dst, p, sizeof word);
                dst += 8;
                p += 8;
                continue;
            }
        }
        const unsigned char b0 = *p;
        if (b0 < 0x80) {
            *dst++ = static_cast<char>(b0);
            ++p;
            continue;
        }
        // Most Chinese characters: three bytes led by E1..EC, no special range.
        if (b0 >= 0xE1 && b0 <= 0xEC && stop - p >= 3 && isContinuation(p[1]) &&
            isContinuation(p[2])) {
            const char32_t c = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            dst = put(dst, table[c]);
            p += 3;
            continue;
        }
        char32_t c;
        bool cut = false;
        const int length = decodeUtf8(p, stop, c, cut);
        if (length > 0) {
            dst = put(dst, encode(all, c));
            p += length;
        } else if (cut) {
            result = Stop::Cut;
            break;
        } else if (lenient) {
            *dst++ = static_cast<char>(kReplacement);
            ++p;
        } else {
            result = Stop::Malformed;
            break;
        }
    }
    in = reinterpret_cast<const char*>(p);
    out = dst;
    return result;
}

// Where the character that covers byte `at` ends and the next starts. Any
// run of more than three continuation bytes is malformed byte by byte, so
// cutting after three of them changes nothing either.
qsizetype nextCharacterStart(QByteArrayView utf8, qsizetype at) {
    const unsigned char* bytes = bytesOf(utf8);
    for (int k = 0; k < 3 && at < utf8.size() && isContinuation(bytes[at]); ++k) {
        ++at;
    }
    return at;
}

// Moves `length` bytes from `src` down to `dst` (below it) step by step,
// giving back the source's pages once moved, so that closing up the pieces
// of a large book takes no more memory than the book's text.
void moveDown(char* dst, char* src, qsizetype length) {
    constexpr qsizetype kStep = 2 * 1024 * 1024;
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (qsizetype done = 0; done < length; done += kStep) {
        const qsizetype n = std::min(kStep, length - done);
        std::memmove(dst + done, src + done, static_cast<size_t>(n));
        // Only pages the move has read and will not write again.
        const auto from = reinterpret_cast<std::uintptr_t>(std::max(src + done, dst + done + n));
        const auto to = reinterpret_cast<std::uintptr_t>(src + done + n);
        const std::uintptr_t first = (from + pageSize - 1) & ~(pageSize - 1);
        const std::uintptr_t last = to & ~(pageSize - 1);
        if (last > first) {
            madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
        }
    }
}

// Converts `utf8` in `parts` pieces cut between characters. Each piece writes
// into its own stretch of one buffer, spaced by the pieces' output bounds, and
// the stretches are then closed up in order; the result is the same as one
// pass over the whole input.
// Input converted between two reports to InputDone.
constexpr qsizetype kInputStep = 4 * 1024 * 1024;

std::optional<QByteArray> convertWhole(QByteArrayView utf8, bool lenient, int parts,
                                       const Gb18030Encoder::InputDone& done = {}) {
    parts = std::max(parts, 1);
    struct Part {
        qsizetype from = 0;  // the first input byte
        qsizetype to = 0;    // one past the last
        char* begin = nullptr;
        char* end = nullptr;   // past what was written
        qsizetype unread = 0;  // input bytes left at a cut sequence
        Stop stop = Stop::Done;
    };
    std::vector<Part> pieces(static_cast<size_t>(parts));
    QByteArray out = makeLargeBuffer(outputBound(utf8.size()) + 8 * parts);
    for (int k = 0; k < parts; ++k) {
        Part& part = pieces[static_cast<size_t>(k)];
        part.from = k == 0 ? 0 : pieces[static_cast<size_t>(k) - 1].to;
        part.to =
            k + 1 == parts
                ? utf8.size()
                : std::max(part.from, nextCharacterStart(utf8, utf8.size() / parts * (k + 1)));
        part.begin = out.data() + 2 * part.from + 8 * k;
    }
    const auto convertPart = [&](Part& part) {
        const char* in = utf8.data() + part.from;
        const char* end = utf8.data() + part.to;
        part.end = part.begin;
        if (!done) {
            part.stop = convertUtf8(in, end, part.end, lenient);
        } else {
            // In steps, each handed back once read; a step ends between
            // characters, so it converts as the whole part would.
            part.stop = Stop::Done;
            while (in < end && part.stop == Stop::Done) {
                const char* stepEnd =
                    end - in <= kInputStep
                        ? end
                        : utf8.data() + nextCharacterStart(utf8, (in - utf8.data()) + kInputStep);
                const char* stepBegin = in;
                part.stop = convertUtf8(in, stepEnd, part.end, lenient);
                done(stepBegin - utf8.data(), in - utf8.data());
            }
        }
        part.unread = end - in;
    };
    convertInParts(pieces.size(), [&](size_t k) { convertPart(pieces[k]); });

    char* dst = out.data();
    for (const Part& part : pieces) {
        if (part.stop == Stop::Malformed) {
            return std::nullopt;
        }
        const qsizetype length = part.end - part.begin;
        if (dst != part.begin) {
            moveDown(dst, part.begin, length);
        }
        dst += length;
        if (part.stop != Stop::Cut) {
            continue;
        }
        if (part.to == utf8.size()) {
            // A sequence cut off by the end of the input.
            *dst++ = static_cast<char>(kReplacement);
        } else if (lenient) {
            // Cut by the next piece's first character: malformed byte by byte.
            dst = std::fill_n(dst, part.unread, static_cast<char>(kReplacement));
        } else {
            return std::nullopt;
        }
    }
    out.truncate(dst - out.data());
    out.squeeze();
    return out;
}

}  // namespace

std::optional<QByteArray> Gb18030Encoder::fromUtf8(QByteArrayView utf8) {
    return convertWhole(utf8, false, conversionPartsFor(utf8.size()));
}

QByteArray Gb18030Encoder::fromUtf8Lenient(QByteArrayView utf8) {
    return *convertWhole(utf8, true, conversionPartsFor(utf8.size()));
}

QByteArray Gb18030Encoder::fromUtf8Lenient(QByteArrayView utf8, const InputDone& done) {
    return *convertWhole(utf8, true, conversionPartsFor(utf8.size()), done);
}

std::optional<QByteArray> Gb18030Encoder::fromUtf8InParts(QByteArrayView utf8, bool lenient,
                                                          int parts) {
    return convertWhole(utf8, lenient, parts);
}

namespace {

QByteArray utf16Part(QByteArrayView utf16, bool bigEndian) {
    const unsigned char* bytes = bytesOf(utf16);
    const qsizetype units = utf16.size() / 2;
    const bool oddByte = utf16.size() % 2 != 0;
    const Tables& all = tables();
    const BmpTable& table = all.bmp;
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
                    sink(encode(all, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                    ++i;
                    continue;
                }
            }
            sink(isSurrogate(u) ? kReplacement : table[u]);
        }
        if (oddByte) {
            sink(kReplacement);
        }
    };
    qsizetype length = 0;
    forEach([&](Packed p) { length += packedLength(p); });
    // put() stores four bytes at a time.
    QByteArray out(length + 4, Qt::Uninitialized);
    char* dst = out.data();
    forEach([&](Packed p) { dst = put(dst, p); });
    out.truncate(length);
    return out;
}

}  // namespace

QByteArray Gb18030Encoder::fromUtf16(QByteArrayView utf16, bool bigEndian) {
    return fromUtf16InParts(utf16, bigEndian, conversionPartsFor(utf16.size()));
}

QByteArray Gb18030Encoder::fromUtf16InParts(QByteArrayView utf16, bool bigEndian, int parts) {
    // Cuts fall between units, never between the two of a surrogate pair.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf16.data());
    const auto highByteAt = [&](qsizetype at) { return bigEndian ? bytes[at] : bytes[at + 1]; };
    std::vector<qsizetype> starts{0};
    for (int k = 1; k < parts; ++k) {
        qsizetype cut = utf16.size() / parts * k / 2 * 2;
        if (cut >= 2 && cut + 1 < utf16.size() && (highByteAt(cut - 2) & 0xFC) == 0xD8 &&
            (highByteAt(cut) & 0xFC) == 0xDC) {
            cut += 2;
        }
        if (cut > starts.back() && cut < utf16.size()) {
            starts.push_back(cut);
        }
    }
    std::vector<QByteArray> texts(starts.size());
    convertInParts(starts.size(), [&](size_t k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : utf16.size();
        texts[k] = utf16Part(utf16.sliced(starts[k], end - starts[k]), bigEndian);
    });
    return joinParts(texts);
}
