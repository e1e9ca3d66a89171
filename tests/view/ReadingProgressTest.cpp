#include <gtest/gtest.h>

#include "velreader/view/ReadingProgress.h"

TEST(ReadingProgress, FractionCountsThePageIntoTheRange) {
    struct Case {
        ScrollBarState bar;
        ChapterShare shown;
        float fraction;
        float progress;
        const char* text;
        int bar100;
    };
    for (const Case& c : {
             // Top of a chapter filling the second quarter of the book.
             Case{{0, 900, 100, 0}, {0.25f, 0.25f}, 0.1f, 0.275f, "27.50%", 27},
             // Last page shown.
             {{0, 900, 100, 900}, {0.25f, 0.25f}, 1.0f, 0.5f, "50.00%", 50},
             // Text shorter than the view: the whole range is seen.
             {{0, 0, 480, 0}, {0.0f, 1.0f}, 1.0f, 1.0f, "100.00%", 100},
             // Nothing laid out: the start of the shown text.
             {{0, 0, 0, 0}, {0.5f, 0.1f}, 0.0f, 0.5f, "50.00%", 50},
         }) {
        const ProgressFigures f = computeProgress(c.bar, c.shown);
        EXPECT_FLOAT_EQ(f.fPageFraction, c.fraction);
        EXPECT_FLOAT_EQ(f.fProgress, c.progress);
        EXPECT_EQ(f.text, QString::fromLatin1(c.text));
        EXPECT_EQ(f.barValue, c.bar100);
    }
}

TEST(ReadingProgress, BarValueIsClampedToWholePercents) {
    EXPECT_EQ(computeProgress({0, 100, 100, 100}, {0.9f, 0.5f}).barValue, 100);
    EXPECT_EQ(computeProgress({0, 100, 100, 0}, {-0.9f, 0.1f}).barValue, 0);
    EXPECT_EQ(computeProgress({0, 100, 100, 0}, {0.0f, 0.0399f}).barValue, 1);
}

TEST(ReadingProgress, ChapterShareOfTheText) {
    const ChapterShare share = chapterShare(250, 750, 1000);
    EXPECT_FLOAT_EQ(share.fChapterStart, 0.25f);
    EXPECT_FLOAT_EQ(share.fChapterLen, 0.5f);
    const ChapterShare none = chapterShare(0, 0, 0);
    EXPECT_EQ(none.fChapterStart, 0.0f);
    EXPECT_EQ(none.fChapterLen, 0.0f);
}
