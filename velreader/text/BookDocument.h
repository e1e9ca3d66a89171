#pragma once

#include <QString>

#include "velreader/rack/FileData.h"
#include "velreader/text/BookText.h"
#include "velreader/text/ChapterTable.h"

// The open book: its text, its chapters and its bookrack record, which the
// reading view keeps up to date. Holds no widget.
class BookDocument final {
    Q_DISABLE_COPY_MOVE(BookDocument)

public:
    struct OpenResult {
        bool ok = false;
        QString error;  // the message for the user when !ok
    };

    BookDocument() = default;

    // Closes any open book, reads the record's file (in the chosen encoding,
    // else the detected one) and cuts it into chapters, storing their number
    // in the record. On failure no book is open and the record is unchanged.
    OpenResult OpenBook(FileData& record, const EncodingChoice& choice = {});
    void CloseBook();
    // Replaces the chapters of the open book (a rule of the user's own cut
    // it) and stores their number in the record.
    void setChapters(ChapterTable chapters);

    bool isOpen() const { return m_pFile != nullptr; }
    FileData* record() const { return m_pFile; }
    const BookText& text() const { return m_text; }
    // The encoding chosen for the open book; none when it was detected.
    const EncodingChoice& encodingChoice() const { return m_choice; }
    const ChapterTable& chapters() const { return m_chapters; }

private:
    FileData* m_pFile = nullptr;
    BookText m_text;
    EncodingChoice m_choice;
    ChapterTable m_chapters;
};
