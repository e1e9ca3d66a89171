/*
 * Turns the raw bytes of a text value into a QString, either unit by unit or by switching between
 * one-byte and two-byte runs after an FF FE mark.
 */
#include "alarmdesk/store/mdb/JetText.h"

namespace alarmdesk::legacy {

namespace {

// The casts to unsigned char prevent sign extension: the bytes 16 04 give 0x0416. The caller must
// make sure that i + 1 is in range.
char16_t unitAt(QByteArrayView bytes, qsizetype i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
}

}  // namespace

QString decodeJetText(QByteArrayView bytes) {
    QString text = QStringLiteral("");  // empty text is a value, never NULL
    const bool compressed = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                            static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (!compressed) {
        text.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            text.append(QChar(unitAt(bytes, i)));
        }
        return text;
    }
    text.reserve(bytes.size() - 2);
    // For example, FF FE 41 00 16 04 00 42 gives "A", U+0416 and "B": each 00 flips the mode and
    // adds no character.
    bool oneByteRun = true;
    qsizetype i = 2;
    while (i < bytes.size()) {
        if (bytes[i] == '\0') {
            oneByteRun = !oneByteRun;
            ++i;
        } else if (oneByteRun) {
            text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]))));
            ++i;
        } else if (i + 1 < bytes.size()) {
            text.append(QChar(unitAt(bytes, i)));
            i += 2;
        } else {
            break;  // a dangling odd byte carries no character
        }
    }
    return text;
}

}  // namespace alarmdesk::legacy
