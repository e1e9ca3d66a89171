#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// One chapter of the open book. Offsets are byte offsets into the book's
// GB18030 text.
struct ChapterRec {
    qint32 nIndex = 0;      // chapter number, from 1 in text order
    qint32 nStart = 0;      // first byte of the chapter
    qint32 nPrevStart = 0;  // nStart of the chapter before; 0 for the first
    qint32 nEnd = 0;        // one past the last byte
    QByteArray title;       // the title line's bytes as found in the text

    // The title for display: whole characters only, without the line break
    // that ends it; a break inside it shows as a blank.
    QString titleText() const;
    // titleText() of every chapter, decoded in one pass: a book may have
    // thousands of chapters, and a decoder made per title would cost more
    // than the decoding.
    static QStringList titleTexts(const std::vector<ChapterRec>& chapters);

private:
    // The bytes titleText() shows.
    QByteArray titleBytes() const;
};
