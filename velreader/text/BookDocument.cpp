/*
 * Swaps the open book as a whole: the old one is closed first, and the members are filled only
 * after the new text has loaded, so a failed opening leaves them empty.
 */
#include "velreader/text/BookDocument.h"

#include "velreader/text/BookPreload.h"

BookDocument::OpenResult BookDocument::OpenBook(FileData& record, const EncodingChoice& choice) {
    CloseBook();
    std::optional<PreparedBook> started = BookPreload::take(record.path(), choice);
    // Without a matching preloaded book, the file is read and cut into chapters here, before the
    // call returns.
    PreparedBook book = started ? std::move(*started) : BookPreload::prepare(record.path(), choice);
    if (!book.loaded.ok) {
        return {false, book.loaded.error};
    }
    m_text = std::move(book.loaded.text);
    m_choice = choice;
    m_chapters = std::move(book.chapters);
    m_pFile = &record;
    record.nChapterCount = static_cast<qint32>(m_chapters.count());
    return {true, {}};
}

void BookDocument::CloseBook() {
    m_pFile = nullptr;
    m_text = BookText();
    m_choice.reset();
    m_chapters.clear();
}

void BookDocument::setChapters(ChapterTable chapters) {
    m_chapters = std::move(chapters);
    if (m_pFile) {
        m_pFile->nChapterCount = static_cast<qint32>(m_chapters.count());
    }
}
