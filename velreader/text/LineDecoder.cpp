/*
 * Decodes GB18030 by inverting the encoder's character-to-code table into an array indexed by lead
 * and trail byte, then looking up each pair as it walks the input. The first byte or pair without
 * an entry discards the partial result and hands the whole input to the system converter. The
 * array is built on first use and only read afterwards.
 */
#include "velreader/text/LineDecoder.h"

#include <QByteArray>

#include <array>
#include <memory>

#include "shared/platform/Gb18030.h"
#include "velreader/text/Gb18030Table.h"

namespace {

// The character of each two-byte code, lead 0x81..0xFE and trail 0x40..0xFE;
// 0 where the converter gives none.
constexpr int kLeads = 0xFE - 0x81 + 1;
// 191 per lead, so 0xB0 0xA1 sits at 47 * 191 + 97 = 9074.
constexpr int kTrails = 0xFE - 0x40 + 1;
using PairTable = std::array<char16_t, kLeads * kTrails>;

std::unique_ptr<PairTable> makePairTable() {
    auto table = std::make_unique<PairTable>();
    table->fill(0);
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        const quint32 code = kGb18030Table.bmp[c];
        const quint32 lead = code >> 8;
        const quint32 trail = code & 0xFF;
        if (code >= 0x100 && code < 0x10000 && lead >= 0x81 && lead <= 0xFE && trail >= 0x40 &&
            trail <= 0xFE) {
            (*table)[(lead - 0x81) * kTrails + (trail - 0x40)] = static_cast<char16_t>(c);
        }
    }
    return table;
}

const PairTable& pairTable() {
    static const std::unique_ptr<PairTable> table = makePairTable();
    return *table;
}

}  // namespace

QString LineDecoder::decode(QByteArrayView bytes) {
    QString out;
    decode(bytes, out);
    return out;
}

void LineDecoder::decode(QByteArrayView bytes, QString& out) {
    const PairTable& pairs = pairTable();
    // One unit per byte is enough, as a pair yields a single unit.
    out.resize(bytes.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype k = 0; k < size;) {
        const unsigned char lead = p[k];
        if (lead < 0x80) {
            dst[n++] = lead;
            ++k;
            continue;
        }
        // A lead byte at the end gets trail 0, which is below 0x40 and so forces the fallback.
        const unsigned char trail = k + 1 < size ? p[k + 1] : 0;
        const char16_t c = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE
                               ? pairs[(lead - 0x81) * kTrails + (trail - 0x40)]
                               : 0;
        // Zero is free to mean "no entry" because a real U+0000 took the ASCII branch.
        if (c == 0) {
            // Rare: leave the whole piece to the system converter.
            out = velmora::platform::fromGb18030(bytes.toByteArray());
            return;
        }
        dst[n++] = c;
        k += 2;
    }
    out.truncate(n);
}
