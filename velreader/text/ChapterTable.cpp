/*
 * Finds a chapter by linear search; the pointer leads into the table's own vector, so clear()
 * invalidates it.
 */
#include "velreader/text/ChapterTable.h"

#include <algorithm>

const ChapterRec* ChapterTable::FindChapterItem(qint32 nIndex) const {
    const auto it = std::find_if(m_chapters.begin(), m_chapters.end(),
                                 [&](const ChapterRec& c) { return c.nIndex == nIndex; });
    return it == m_chapters.end() ? nullptr : &*it;
}
