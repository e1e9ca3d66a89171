/*
 * Builds the expected GB18030 encoding of a whole plane and compares an encoder's output with it.
 * plane() appends each character to the text and its bytes to the expected output, noting where
 * they end. firstDifference() uses those ends to trace a wrong byte back to its character.
 */
#include "support/Gb18030Reference.h"

#include <QtEndian>

#include <iconv.h>

#include "shared/platform/Gb18030.h"

namespace velmora::test {

namespace {

// iconv's bytes for one character, or nothing when it has no code.
QByteArray iconvBytes(iconv_t cd, char32_t c) {
    // The converter is opened for UTF-32LE, so the bytes must be little-endian on any machine.
    const quint32 in = qToLittleEndian(static_cast<quint32>(c));
    char out[8];
    char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(&in));
    size_t inLeft = sizeof in;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Resets the converter, so a failed character cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return rc == static_cast<size_t>(-1) ? QByteArray() : QByteArray(out, outPtr - out);
}

}  // namespace

Gb18030Reference Gb18030Reference::plane(int plane) {
    Gb18030Reference ref;
    iconv_t cd = iconv_open("GB18030", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter the reference stays empty, with no characters in it.
        return ref;
    }
    // Plane 1, for example, runs from U+10000 to U+1FFFF.
    const char32_t first = static_cast<char32_t>(plane) << 16;
    for (char32_t c = first; c <= first + 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        QByteArray bytes = iconvBytes(cd, c);
        if (bytes.isEmpty()) {
            ref.unconvertible.push_back(c);
            const quint32 code = platform::gb18030FallbackCode(c);
            // The code's hex digits become its bytes, so 0x8130 would give 81 30. A code of 0
            // means a question mark is expected.
            bytes = code != 0 ? QByteArray::fromHex(QByteArray::number(code, 16)) : "?";
        }
        // Not QString::fromUcs4, which takes U+FEFF for a byte-order mark.
        if (QChar::requiresSurrogates(c)) {
            ref.text += QChar(QChar::highSurrogate(c));
            ref.text += QChar(QChar::lowSurrogate(c));
        } else {
            ref.text += QChar(static_cast<char16_t>(c));
        }
        ref.expected += bytes;
        ref.chars.push_back(c);
        ref.ends.push_back(ref.expected.size());
    }
    iconv_close(cd);
    return ref;
}

std::string Gb18030Reference::firstDifference(const QByteArray& actual) const {
    if (actual == expected) {
        return {};
    }
    qsizetype start = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const QByteArray want = expected.mid(start, ends[i] - start);
        if (actual.mid(start, want.size()) != want) {
            // Shows up to four bytes, the longest GB18030 code, because the length of the wrong
            // output is unknown.
            return QStringLiteral("U+%1: expected %2, got %3")
                .arg(static_cast<uint>(chars[i]), 4, 16, QLatin1Char('0'))
                .arg(QString::fromLatin1(want.toHex(' ')),
                     QString::fromLatin1(actual.mid(start, 4).toHex(' ')))
                .toStdString();
        }
        start = ends[i];
    }
    // Reached only when every character matched, so the actual bytes run on past the expected end.
    return QStringLiteral("%1 bytes expected, got %2")
        .arg(expected.size())
        .arg(actual.size())
        .toStdString();
}

}  // namespace velmora::test
