/*
 * Opens a book by loading its text, finding the chapters and storing their count in the caller's
 * record. The old book is closed first, so a failed load leaves none open.
 */
#include "velreader/view/BookDocument.h"

#include "velreader/view/BookLoader.h"
#include "velreader/view/ChapterScanner.h"

BookDocument::OpenResult BookDocument::OpenBook(FileData& record) {
    CloseBook();
    BookLoadResult loaded = BookLoader::load(record.path());
    if (!loaded.ok) {
        return {false, loaded.error};
    }
    m_text = std::move(loaded.text);
    m_chapters = ChapterScanner::ScanChapters(m_text.bytes());
    // Keeps the address, not a copy.
    m_pFile = &record;
    record.nChapterCount = static_cast<qint32>(m_chapters.count());
    return {true, {}};
}

void BookDocument::CloseBook() {
    m_pFile = nullptr;
    m_text = BookText();
    m_chapters.clear();
}
