#include "velreader/text/ChapterRec.h"

#include "shared/platform/Gb18030.h"

namespace {

// Whether the multi-byte character starting at `pos` runs past the end.
bool cutByEnd(const QByteArray& bytes, qsizetype pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x81 || lead == 0xFF) {
        return false;
    }
    const qsizetype rest = bytes.size() - pos;
    if (rest == 1) {
        return true;
    }
    const auto second = static_cast<unsigned char>(bytes[pos + 1]);
    return second >= 0x30 && second <= 0x39 && rest < 4;
}

}  // namespace

QByteArray ChapterRec::titleBytes() const {
    // Titles are cut after a fixed number of bytes and may end inside a character.
    qsizetype whole = 0;
    while (whole < title.size() && !cutByEnd(title, whole)) {
        whole += velmora::platform::gb18030CharLength(title.constData(), title.size(), whole);
    }
    // Line breaks (the opening chapter's name may span lines) show as one
    // blank between the lines; the break that ends the title is dropped.
    QByteArray bytes;
    bytes.reserve(whole);
    bool pendingBreak = false;
    for (qsizetype k = 0; k < whole; ++k) {
        const char c = title[k];
        if (c == '\r' || c == '\n') {
            pendingBreak = true;
            continue;
        }
        if (pendingBreak && !bytes.isEmpty()) {
            bytes.append(' ');
        }
        pendingBreak = false;
        bytes.append(c);
    }
    return bytes;
}

QString ChapterRec::titleText() const {
    return velmora::platform::fromGb18030(titleBytes());
}

QStringList ChapterRec::titleTexts(const std::vector<ChapterRec>& chapters) {
    // Titles hold whole characters and no line break, and a byte the decoder
    // cannot read costs it that one byte: every line break of the joined
    // text is a separator.
    QByteArray joined;
    for (const ChapterRec& chapter : chapters) {
        joined += chapter.titleBytes();
        joined += '\n';
    }
    QStringList texts = velmora::platform::fromGb18030(joined).split(u'\n');
    texts.removeLast();
    if (texts.size() != qsizetype(chapters.size())) {
        texts.clear();
        for (const ChapterRec& chapter : chapters) {
            texts.append(chapter.titleText());
        }
    }
    return texts;
}
