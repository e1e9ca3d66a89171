/*
 * Places the scroll position within the whole book: the chapter's start and length become shares
 * of the text, and the scroll bar's fraction is scaled by them.
 */
#include "velreader/view/ReadingProgress.h"

#include <algorithm>

ChapterShare chapterShare(qint64 first, qint64 end, quint32 textLen) {
    if (textLen == 0) {
        return {};
    }
    return {static_cast<float>(first) / static_cast<float>(textLen),
            static_cast<float>(end - first) / static_cast<float>(textLen)};
}

ProgressFigures computeProgress(const ScrollBarState& bar, ChapterShare shown) {
    ProgressFigures figures;
    // Summed in 64 bits so that extreme int values cannot overflow. With minimum 0, maximum 900,
    // page 100 and value 400, this gives 500 / 1000 = 0.5.
    const qint64 range = qint64(bar.maximum) - bar.minimum + bar.pageStep;
    const qint64 seen = qint64(bar.pageStep) + bar.value - bar.minimum;
    figures.fPageFraction = range > 0 ? static_cast<float>(seen) / static_cast<float>(range) : 0.0f;
    figures.fProgress = figures.fPageFraction * shown.fChapterLen + shown.fChapterStart;
    const float percent = figures.fProgress * 100.0f;
    figures.text = QString::asprintf("%.2f%%", static_cast<double>(percent));
    // Clamped before the conversion, which is undefined outside int's range.
    figures.barValue = percent > 0.0f ? static_cast<int>(std::min(percent, 100.0f)) : 0;
    return figures;
}
