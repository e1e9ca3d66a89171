// Writes the C++ source of kGb18030Table (Gb18030Table.h) from the system's
// converter, once per build instead of once per run:
//
//     make_gb18030_table OUTPUT.cpp
#include <QtEndian>

#include <iconv.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "shared/platform/Gb18030.h"

namespace {

// The bytes of one character packed big-endian into a number: below 0x100 a
// single byte, below 0x10000 two bytes, otherwise four.
using Packed = quint32;
constexpr Packed kReplacement = '?';

using BmpTable = std::array<Packed, 0x10000>;

// What the system converter does, made once: every character of the Basic
// Multilingual Plane, and the few characters of the other planes that it maps
// to two-byte codes instead of GB18030's linear four-byte rule.
struct Tables {
    BmpTable bmp;
    std::vector<std::pair<char32_t, Packed>> supplementary;
};

Packed packBytes(const unsigned char* bytes, int length) {
    Packed value = 0;
    for (int i = 0; i < length; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// One character through iconv, or '?' when it has no code.
Packed convertOne(iconv_t cd, char32_t c) {
    unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8), 0, 0};
    unsigned char out[8];
    char* inPtr = reinterpret_cast<char*>(in);
    size_t inLeft = sizeof in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const int length = static_cast<int>(sizeof out - outLeft);
    return rc != static_cast<size_t>(-1) && (length == 1 || length == 2 || length == 4)
               ? packBytes(out, length)
               : kReplacement;
}

// The characters of the other planes that decode from a two-byte code no
// character of the Basic Multilingual Plane uses.
std::vector<std::pair<char32_t, Packed>> findSupplementaryTwoByteCodes(const BmpTable& table) {
    std::vector<bool> used(0x10000);
    for (const Packed p : table) {
        if (p >= 0x100 && p < 0x10000) {
            used[p] = true;
        }
    }
    std::vector<std::pair<char32_t, Packed>> found;
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return found;
    }
    for (Packed lead = 0x81; lead <= 0xFE; ++lead) {
        for (Packed trail = 0x40; trail <= 0xFE; ++trail) {
            const Packed code = (lead << 8) | trail;
            if (trail == 0x7F || used[code]) {
                continue;
            }
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char out[4];
            char* inPtr = in;
            size_t inLeft = sizeof in;
            char* outPtr = out;
            size_t outLeft = sizeof out;
            const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const char32_t c = qFromLittleEndian<quint32>(out);
            if (rc != static_cast<size_t>(-1) && outLeft == 0 && c >= 0x10000) {
                found.emplace_back(c, code);
            }
        }
    }
    iconv_close(cd);
    return found;
}

// Converts every character of the plane with as few iconv calls as possible
// and splits the output by GB18030's lead-byte rules. The surrogate range stays
// '?'; the few private-use characters iconv has no code for take the
// fallback codes that the shared decoder reads back.
std::unique_ptr<Tables> makeTables() {
    auto tables = std::make_unique<Tables>();
    BmpTable* table = &tables->bmp;
    table->fill(kReplacement);
    iconv_t cd = iconv_open("GB18030", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char32_t c = 0; c < 0x80; ++c) {
            (*table)[c] = c;
        }
        return tables;
    }
    std::vector<char32_t> chars;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (!isSurrogate(c)) {
            chars.push_back(c);
        }
    }
    std::vector<char> in(chars.size() * 4);
    for (size_t k = 0; k < chars.size(); ++k) {
        qToLittleEndian(static_cast<quint32>(chars[k]), in.data() + 4 * k);
    }
    std::vector<char> out(chars.size() * 4 + 16);
    size_t next = 0;
    while (next < chars.size()) {
        char* inPtr = in.data() + 4 * next;
        size_t inLeft = 4 * (chars.size() - next);
        const size_t inBefore = inLeft;
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t converted = (inBefore - inLeft) / 4;
        const auto produced = static_cast<qsizetype>(outPtr - out.data());
        qsizetype pos = 0;
        for (size_t k = 0; k < converted && pos < produced; ++k) {
            const int length = velmora::platform::gb18030CharLength(out.data(), produced, pos);
            (*table)[chars[next + k]] =
                packBytes(reinterpret_cast<const unsigned char*>(out.data() + pos), length);
            pos += length;
        }
        if (pos != produced) {
            // The output did not split as expected: ask character by character.
            for (size_t k = 0; k < converted; ++k) {
                (*table)[chars[next + k]] = convertOne(cd, chars[next + k]);
            }
        }
        next += converted;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (rc == static_cast<size_t>(-1)) {
            const char32_t c = chars[next++];
            if (const quint32 code = velmora::platform::gb18030FallbackCode(c)) {
                (*table)[c] = code;
            }
        }
    }
    iconv_close(cd);
    tables->supplementary = findSupplementaryTwoByteCodes(*table);
    return tables;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<Tables> tables = makeTables();
    if (tables->bmp[0x4E00] == kReplacement) {
        std::fprintf(stderr, "the system's iconv has no GB18030 converter\n");
        return 1;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by make_gb18030_table from the system's iconv; do not edit.\n");
    std::fprintf(out, "#include \"velreader/text/Gb18030Table.h\"\n\nnamespace {\n");
    std::fprintf(out, "constexpr std::pair<char32_t, quint32> kSupplementary[] = {\n");
    for (const auto& [c, code] : tables->supplementary) {
        std::fprintf(out, "    {0x%X, 0x%X},\n", static_cast<unsigned>(c), code);
    }
    // An empty list still needs one element to be an array.
    std::fprintf(out, "    {0, 0}};\n}  // namespace\n\n");
    std::fprintf(out, "extern const Gb18030Table kGb18030Table = {\n    {{\n");
    for (size_t c = 0; c < tables->bmp.size(); c += 8) {
        std::fprintf(out, "       ");
        for (size_t k = c; k < c + 8; ++k) {
            std::fprintf(out, " 0x%X,", tables->bmp[k]);
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "    }},\n    {kSupplementary, %zu},\n};\n", tables->supplementary.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
