#include "velreader/text/EncodingDetector.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "velreader/text/Gb18030Encoder.h"
#include "velreader/text/IconvText.h"

namespace {

using EncodingSamples = std::vector<QByteArrayView>;

// Offset of the first byte that is not ASCII, or the size when there is none.
qsizetype firstNonAsciiByte(QByteArrayView bytes) {
    const char* begin = bytes.data();
    const char* p = begin;
    const char* end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ULL) {
            break;
        }
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return p - begin;
        }
    }
    return bytes.size();
}

// What UTF-16 text of a Chinese book is made of: ASCII and Latin letters,
// punctuation and symbols, CJK characters and their full-width forms.
// Surrogates count when paired (see units()).
bool isLikelyUtf16Unit(char16_t u) {
    return u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u < 0x7F) ||
           (u >= 0xA0 && u < 0x250) || (u >= 0x2000 && u < 0x2C00) || (u >= 0x3000 && u < 0xA000) ||
           (u >= 0xF900 && u < 0xFB00) || (u >= 0xFE30 && u < 0xFE50) ||
           (u >= 0xFF00 && u < 0xFFF0);
}

// The share of `head`'s units, read in one byte order, that UTF-16 text
// would be made of.
double likelyUtf16Share(QByteArrayView head, bool bigEndian) {
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const qsizetype units = head.size() / 2;
    const auto unitAt = [&](qsizetype i) -> char16_t {
        return bigEndian ? char16_t((p[2 * i] << 8) | p[2 * i + 1])
                         : char16_t((p[2 * i + 1] << 8) | p[2 * i]);
    };
    qsizetype likely = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unitAt(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unitAt(i + 1) >= 0xDC00 &&
            unitAt(i + 1) < 0xE000) {
            likely += 2;
            ++i;
        } else if (isLikelyUtf16Unit(u)) {
            ++likely;
        }
    }
    return units > 0 ? double(likely) / double(units) : 0.0;
}

constexpr double kLikelyUtf16 = 0.9;

// UTF-16 with ASCII characters in it: their zero bytes all stand on one side
// of the units (odd offsets for little-endian). Binary data has zeros on both.
std::optional<TextEncoding> utf16ByZeros(QByteArrayView head) {
    qsizetype zeros[2] = {0, 0};
    for (qsizetype i = 0; i + 1 < head.size(); i += 2) {
        zeros[0] += head[i] == 0;
        zeros[1] += head[i + 1] == 0;
    }
    const bool littleEndian = zeros[1] > zeros[0];
    const qsizetype more = std::max(zeros[0], zeros[1]);
    const qsizetype fewer = std::min(zeros[0], zeros[1]);
    if (more == 0 || fewer * 20 > more || likelyUtf16Share(head, !littleEndian) < kLikelyUtf16) {
        return std::nullopt;
    }
    return littleEndian ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
}

// UTF-16 without any ASCII character: no zero bytes to tell it by, only its
// units; the bytes of any Chinese text read as units are mostly of no
// script a book is written in.
std::optional<TextEncoding> utf16ByUnits(QByteArrayView head) {
    const double little = likelyUtf16Share(head, false);
    const double big = likelyUtf16Share(head, true);
    if (std::max(little, big) < kLikelyUtf16) {
        return std::nullopt;
    }
    return little >= big ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
}

// The samples the guesses look at (see kHeadBytes).
EncodingSamples encodingSamples(QByteArrayView bytes, qsizetype first) {
    using D = EncodingDetector;
    EncodingSamples samples{bytes.sliced(first, std::min(D::kHeadBytes, bytes.size() - first))};
    const qsizetype headEnd = first + D::kHeadBytes;
    const qsizetype rest = bytes.size() - headEnd;
    if (rest < 2 * D::kMiddleSamples * D::kMiddleBytes) {
        return samples;
    }
    // Line feeds are single characters in every encoding guessed here, so a
    // sample that starts after one is read as it is meant.
    constexpr qsizetype kLineSearch = 4 * 1024;
    for (int k = 1; k <= D::kMiddleSamples; ++k) {
        const qsizetype at = headEnd + rest / (D::kMiddleSamples + 1) * k;
        const qsizetype span = std::min(kLineSearch, bytes.size() - at);
        const void* lf = std::memchr(bytes.data() + at, '\n', static_cast<size_t>(span));
        if (!lf) {
            continue;
        }
        const qsizetype start = static_cast<const char*>(lf) - bytes.data() + 1;
        samples.push_back(bytes.sliced(start, std::min(D::kMiddleBytes, bytes.size() - start)));
    }
    return samples;
}

// A sample's end may cut a character: the decoders take that as one '?'.
bool allSamplesUtf8(const EncodingSamples& samples) {
    return std::ranges::all_of(samples, [](QByteArrayView sample) {
        return Gb18030Encoder::fromUtf8(sample).has_value();
    });
}

bool allSamplesDecode(const EncodingSamples& samples, const QByteArray& encoding) {
    return std::ranges::all_of(
        samples, [&](QByteArrayView sample) { return IconvText::isWellFormed(sample, encoding); });
}

// uchardet's name for the samples' encoding, upper case; empty when it has
// none.
template <typename Samples>
QByteArray uchardetGuess(const Samples& samples) {
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                         &uchardet_delete);
    for (QByteArrayView sample : samples) {
        uchardet_handle_data(detector.get(), sample.data(), static_cast<size_t>(sample.size()));
    }
    uchardet_data_end(detector.get());
    return QByteArray(uchardet_get_charset(detector.get())).toUpper();
}

// Hong Kong text: Big5 with the characters Big5-HKSCS adds, whose lead bytes
// lie outside Big5's A1…F9. uchardet rules Big5 out when it meets them, and
// GB18030 does not fit either, so it names nothing. The samples without those
// characters are plain Big5 when uchardet then says so.
bool isHongKongText(const EncodingSamples& samples) {
    std::vector<QByteArray> plain;
    bool stripped = false;
    for (QByteArrayView sample : samples) {
        QByteArray kept;
        kept.reserve(sample.size());
        for (qsizetype k = 0; k < sample.size();) {
            const auto lead = static_cast<unsigned char>(sample[k]);
            if (lead < 0x80) {
                kept += sample[k++];
                continue;
            }
            const qsizetype length = std::min<qsizetype>(2, sample.size() - k);
            if (lead >= 0xA1 && lead <= 0xF9) {
                kept += sample.sliced(k, length);
            } else {
                stripped = true;
            }
            k += length;
        }
        plain.push_back(std::move(kept));
    }
    return stripped && uchardetGuess(plain) == "BIG5" && !allSamplesDecode(samples, "BIG5") &&
           allSamplesDecode(samples, "BIG5-HKSCS");
}

// The script an encoding uchardet names is written for, as far as telling
// it from Chinese text goes.
enum class GuessedScript { Chinese, Korean, Japanese, SingleByte };

GuessedScript scriptOf(const QByteArray& name) {
    if (name == "EUC-TW") {
        return GuessedScript::Chinese;
    }
    if (name == "EUC-KR" || name == "UHC" || name == "CP949" || name == "JOHAB") {
        return GuessedScript::Korean;
    }
    if (name == "EUC-JP" || name == "SHIFT_JIS" || name == "CP932") {
        return GuessedScript::Japanese;
    }
    return GuessedScript::SingleByte;
}

// Korean and Japanese text is well-formed GB18030 too, and Chinese text (or
// a run of one byte) is now and then taken for it. The guess is believed when
// the samples read as the language: Korean mostly Hangul with spaces between
// its words, Japanese with kana among its characters.
bool readsAsItsLanguage(const EncodingSamples& samples, const QByteArray& encoding,
                        GuessedScript script) {
    qsizetype all = 0;
    qsizetype hangul = 0;
    qsizetype kana = 0;
    qsizetype spaces = 0;
    for (QByteArrayView sample : samples) {
        for (const QChar c : IconvText::decode(sample, encoding)) {
            ++all;
            hangul += c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3;
            kana += c.unicode() >= 0x3040 && c.unicode() <= 0x30FF;
            spaces += c == u' ';
        }
    }
    if (script == GuessedScript::Korean) {
        return hangul * 3 >= all && spaces * 20 >= all;
    }
    return kana * 10 >= all;
}

// Whether the samples are UTF-8 with hardly any damage: a malformed byte for
// every kMostlyUtf8 well-formed characters at most.
constexpr qsizetype kMostlyUtf8 = 20;

bool isMostlyUtf8(const EncodingSamples& samples) {
    qsizetype wellFormed = 0;
    qsizetype malformed = 0;
    for (QByteArrayView sample : samples) {
        const auto* p = reinterpret_cast<const unsigned char*>(sample.data());
        const qsizetype size = sample.size();
        for (qsizetype k = 0; k < size;) {
            const unsigned char lead = p[k];
            const int length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
            int continued = 1;
            while (continued < length && k + continued < size &&
                   (p[k + continued] & 0xC0) == 0x80) {
                ++continued;
            }
            if (length > 1 && (continued == length || k + continued == size)) {
                ++wellFormed;  // or cut by the sample's end
                k += continued;
            } else if (length == 1) {
                ++k;
            } else {
                ++malformed;
                ++k;
            }
        }
    }
    return wellFormed >= kMostlyUtf8 * std::max<qsizetype>(malformed, 1);
}

// Text of a single-byte encoding keeps its blanks, digits and punctuation in
// ASCII (Cyrillic or Greek text a fifth of its bytes, Western text most);
// bytes with hardly any ASCII are no such text.
constexpr double kLeastAsciiInSingleByteText = 0.1;

double asciiShare(const EncodingSamples& samples) {
    qsizetype ascii = 0;
    qsizetype all = 0;
    for (QByteArrayView sample : samples) {
        ascii += std::ranges::count_if(sample, [](char b) { return (b & 0x80) == 0; });
        all += sample.size();
    }
    return all > 0 ? double(ascii) / double(all) : 0.0;
}

TextEncoding encodingFromGuess(const EncodingSamples& samples) {
    const QByteArray guess = uchardetGuess(samples);
    if (guess.isEmpty()) {
        return isHongKongText(samples) ? TextEncoding::Big5Hkscs : TextEncoding::Gb18030;
    }
    const TextEncoding guessed = TextEncoding::fromName(guess);
    switch (guessed.kind()) {
        case TextEncoding::Utf8:
            // UTF-8 with a little damage is decoded leniently; a short GBK
            // text may be taken for UTF-8 too.
            return isMostlyUtf8(samples) ? TextEncoding::Utf8 : TextEncoding::Gb18030;
        case TextEncoding::Big5:
            return allSamplesDecode(samples, "BIG5") ? TextEncoding::Big5 : TextEncoding::Big5Hkscs;
        case TextEncoding::Other:
            break;
        default:
            return TextEncoding::Gb18030;
    }
    if (guess == "ASCII" || guess.startsWith("UTF-") || !IconvText::knows(guess) ||
        !allSamplesDecode(samples, guess)) {
        return TextEncoding::Gb18030;
    }
    const GuessedScript script = scriptOf(guess);
    if (script == GuessedScript::SingleByte) {
        // Short Chinese texts are often taken for European ones.
        return allSamplesDecode(samples, "GB18030") ||
                       asciiShare(samples) < kLeastAsciiInSingleByteText
                   ? TextEncoding::Gb18030
                   : guessed;
    }
    if (script != GuessedScript::Chinese && allSamplesDecode(samples, "GB18030") &&
        !readsAsItsLanguage(samples, guess, script)) {
        return TextEncoding::Gb18030;
    }
    return guessed;
}

}  // namespace

TextEncoding EncodingDetector::detect(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return TextEncoding::Utf8Bom;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return TextEncoding::Utf16Le;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return TextEncoding::Utf16Be;
    }
    const QByteArrayView head = bytes.first(std::min(kUtf16Bytes, bytes.size()));
    if (const std::optional<TextEncoding> utf16 = utf16ByZeros(head)) {
        return *utf16;
    }
    const qsizetype first = firstNonAsciiByte(bytes);
    if (first == bytes.size()) {
        return TextEncoding::Gb18030;
    }
    const EncodingSamples samples = encodingSamples(bytes, first);
    if (allSamplesUtf8(samples)) {
        return TextEncoding::Utf8;
    }
    if (!IconvText::isWellFormed(head, "GB18030")) {
        if (const std::optional<TextEncoding> utf16 = utf16ByUnits(head)) {
            return *utf16;
        }
    }
    return encodingFromGuess(samples);
}
