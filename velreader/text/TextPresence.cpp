/*
 * Decides whether bytes hold at least one readable character. fileHasText checks the path and
 * size, gets the bytes by mapping or reading the file, has their encoding detected and passes both
 * to hasText. That decodes one chunk at a time, each on its own, and judges every character by its
 * Unicode category until one counts as text.
 */
#include "velreader/text/TextPresence.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <memory>

#include "velreader/text/BookLoader.h"
#include "velreader/text/EncodingDetector.h"
#include "velreader/text/IconvText.h"
#include "velreader/text/LineDecoder.h"
#include "velreader/text/MappedBookFile.h"

namespace {

// Even, so that UTF-16 units are never cut; a character of another encoding
// cut at a chunk's end costs at most one unreadable character.
constexpr qsizetype kPresenceChunkBytes = 64 * 1024;

// An odd last byte is dropped by the division: 5 bytes give 2 units. The string can start
// uninitialized because the copy fills all its units, swapping bytes where the file's order is not
// the machine's.
QString utf16ChunkText(QByteArrayView bytes, bool bigEndian) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (bigEndian) {
        qFromBigEndian<char16_t>(bytes.data(), text.size(), text.data());
    } else {
        qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
    }
    return text;
}

QString decodedChunk(QByteArrayView bytes, const TextEncoding& encoding) {
    switch (encoding.kind()) {
        case TextEncoding::Gb18030:
            return LineDecoder::decode(bytes);
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            return QString::fromUtf8(bytes);
        case TextEncoding::Utf16Le:
            return utf16ChunkText(bytes, false);
        case TextEncoding::Utf16Be:
            return utf16ChunkText(bytes, true);
        // Both Big5 kinds and Other come here and are converted by name.
        default:
            return IconvText::decode(bytes, encoding.name());
    }
}

bool isReadableCharacter(char32_t c) {
    // U+FFFD belongs to Symbol_Other, so without this check bytes that failed to decode would
    // count as text.
    if (c == QChar::ReplacementCharacter) {
        return false;
    }
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        // Marks, separators, control and format characters, lone surrogates, private-use and
        // unassigned code points do not count.
        default:
            return false;
    }
}

}  // namespace

bool TextPresence::hasText(QByteArrayView bytes, const TextEncoding& encoding) {
    // 150000 bytes are taken as 65536, 65536 and 18928; an empty range skips the loop and gives
    // false.
    for (qsizetype at = 0; at < bytes.size(); at += kPresenceChunkBytes) {
        const QString text = decodedChunk(
            bytes.sliced(at, std::min(kPresenceChunkBytes, bytes.size() - at)), encoding);
        for (qsizetype k = 0; k < text.size(); ++k) {
            char32_t c = text[k].unicode();
            // A surrogate pair is joined before it is judged, since either half alone is
            // unreadable: D840 DC00 becomes U+20000, a letter. The extra step of k passes over the
            // low half.
            if (QChar::isHighSurrogate(c) && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[k], text[k + 1]);
                ++k;
            }
            if (isReadableCharacter(c)) {
                return true;
            }
        }
    }
    return false;
}

bool TextPresence::fileHasText(const QString& path) {
    // Directories, pipes and devices are turned away before the open, which could block on a pipe.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 size = file.size();
    if (size > BookLoader::kMaxTextLength) {
        return true;  // no book at all: opening it says so
    }
    if (const std::shared_ptr<const MappedBookFile> mapped =
            MappedBookFile::map(file.handle(), size, MappedBookFile::Use::Part)) {
        // This is only a view, so `mapped` has to stay alive until hasText returns.
        const QByteArrayView bytes = mapped->bytes();
        return hasText(bytes, EncodingDetector::detect(bytes));
    }
    // Not mappable (empty, or a file system without mappings): read it.
    const QByteArray bytes = file.readAll();
    return hasText(bytes, EncodingDetector::detect(bytes));
}
