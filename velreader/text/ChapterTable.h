#pragma once

#include <vector>

#include "velreader/text/ChapterRec.h"

// Text before a book's first title becomes an opening chapter named after at
// most this many bytes of it.
inline constexpr qsizetype kOpeningTitleBytes = 20;

// The chapters of the open book in text order, as the chapter scan found them.
class ChapterTable final {
public:
    ChapterTable() = default;
    explicit ChapterTable(std::vector<ChapterRec> chapters) : m_chapters(std::move(chapters)) {}

    const std::vector<ChapterRec>& chapters() const { return m_chapters; }
    qsizetype count() const { return static_cast<qsizetype>(m_chapters.size()); }
    bool isEmpty() const { return m_chapters.empty(); }

    // The first chapter whose number is `nIndex`, or null when there is none.
    const ChapterRec* FindChapterItem(qint32 nIndex) const;

    void clear() { m_chapters.clear(); }

private:
    std::vector<ChapterRec> m_chapters;
};
