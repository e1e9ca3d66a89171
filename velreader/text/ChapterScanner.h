#pragma once

#include <QByteArrayView>

#include "velreader/text/ChapterTable.h"

// Cuts a book's GB18030 text into chapters by the title rule: a line that
// follows a line break, begins with 第 after leading blanks, and has one of
// 集章节回篇卷话 within its first 12 bytes starts a chapter. Text before the
// first title becomes an opening chapter named after the book's first bytes;
// a text in which no line starts a chapter is all one opening chapter.
class ChapterScanner final {
public:
    static ChapterTable ScanChapters(QByteArrayView text);
};
