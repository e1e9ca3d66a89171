#include "velreader/text/DisplayText.h"

#include <QByteArray>

#include "shared/platform/Gb18030.h"
#include "velreader/text/BlankBytes.h"

namespace {

QString decode(QByteArrayView bytes) {
    QString text = velmora::platform::fromGb18030(bytes.toByteArray());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Bytes of the title, which starts `rest`, that stand for whole characters
// and are not the line break closing it.
qsizetype wholeTitleBytes(QByteArrayView rest, qsizetype titleBytes) {
    // A few bytes past the end tell whether the last character is cut.
    const QByteArray around = rest.first(qMin(rest.size(), titleBytes + 4)).toByteArray();
    const QByteArray whole =
        velmora::platform::gb18030Prefix(around, qMin(titleBytes, rest.size()));
    qsizetype size = whole.size();
    while (size > 0 && (whole[size - 1] == '\r' || whole[size - 1] == '\n')) {
        --size;
    }
    return size;
}

}  // namespace

qsizetype skipBlanks(QByteArrayView bytes) {
    qsizetype k = 0;
    while (k < bytes.size() && isBlankByte(bytes[k])) {
        ++k;
    }
    return k;
}

DisplayText DisplayText::make(QByteArrayView bytes, qsizetype titleOffset, qsizetype titleBytes) {
    titleOffset = qBound(qsizetype(0), titleOffset, bytes.size());
    titleBytes = wholeTitleBytes(bytes.sliced(titleOffset), titleBytes);
    // The three parts split on character boundaries and never between the CR
    // and LF of one break: the title neither starts nor ends with a break.
    const QString before = decode(bytes.first(titleOffset));
    const QString title = decode(bytes.sliced(titleOffset, titleBytes));
    const QString after = decode(bytes.sliced(titleOffset + titleBytes));
    DisplayText shown;
    shown.text.reserve(before.size() + title.size() + after.size());
    shown.text += before;
    shown.text += title;
    shown.text += after;
    shown.titleStart = before.size();
    shown.titleLength = title.size();
    return shown;
}

qsizetype displayLength(QByteArrayView bytes) {
    return decode(bytes).size();
}
