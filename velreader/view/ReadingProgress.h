#pragma once

#include <QString>
#include <QtGlobal>

// The vertical scroll bar of the reading view as Qt reports it.
struct ScrollBarState {
    int minimum = 0;
    int maximum = 0;
    int pageStep = 0;
    int value = 0;
};

// The reading position worked out from the scroll bar.
struct ProgressFigures {
    float fPageFraction = 0.0f;  // (page + position) / range of the shown text
    float fProgress = 0.0f;      // share of the whole book read
    QString text;                // fProgress as a percentage with two decimals
    int barValue = 0;            // whole percent, 0..100
};

// Share of the whole text taken by the shown range [first, end).
struct ChapterShare {
    float fChapterStart = 0.0f;
    float fChapterLen = 0.0f;
};

ChapterShare chapterShare(qint64 first, qint64 end, quint32 textLen);

// The range is the scroll bar's span including one page, so the fraction is
// 1.0 when the last page is shown. A scroll bar without any range (nothing laid
// out yet) counts as being at the start of the shown text.
ProgressFigures computeProgress(const ScrollBarState& bar, ChapterShare shown);
