#pragma once

#include <QByteArrayView>
#include <QString>

// The text of one display: a range of the book's GB18030 bytes as the reading
// view shows it, with the chapter title located in it.
//
// Line breaks are normalised (CR LF, a lone CR and a lone LF each become one
// paragraph break), so every break of the file shows once.
struct DisplayText {
    QString text;
    qsizetype titleStart = 0;   // first character of the title in `text`
    qsizetype titleLength = 0;  // characters of the title, without its line break

    // `bytes` is the shown range; the title's bytes start `titleOffset` bytes
    // into it and run for `titleBytes` bytes (a cut inside a character or a
    // trailing line break is not part of the title).
    static DisplayText make(QByteArrayView bytes, qsizetype titleOffset, qsizetype titleBytes);
};

// Offset of the first byte of `bytes` that is not a blank (space, tab, CR, LF,
// vertical tab, form feed), or the size when all are blanks.
qsizetype skipBlanks(QByteArrayView bytes);

// Characters the display shows for `bytes` (see DisplayText: a CR LF counts
// once), so that a byte offset in a shown range finds its character.
qsizetype displayLength(QByteArrayView bytes);
