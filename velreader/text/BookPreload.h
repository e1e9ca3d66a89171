#pragma once

#include <QString>

#include <optional>

#include "velreader/text/BookLoader.h"
#include "velreader/text/ChapterTable.h"

// A book read and cut into chapters, ready to be shown.
struct PreparedBook {
    BookLoadResult loaded;
    ChapterTable chapters;  // empty when the load failed
    EncodingChoice choice;  // the encoding it was read in, if chosen
};

// Prepares the book a command line names on a worker thread while the window
// is being built, so that its first page does not wait for the whole text to
// be read, converted and cut into chapters after the window is up.
class BookPreload final {
public:
    BookPreload() = delete;

    // Reads and cuts the book at `path` in the calling thread.
    static PreparedBook prepare(const QString& path, const EncodingChoice& choice = {});

    // Starts preparing `path` (in the detected encoding) on a worker thread,
    // dropping any book prepared before and not taken.
    static void start(const QString& path);
    // The book started for `path` (any spelling of the same file), waiting
    // for the worker if it is still busy. Nothing when none was started for
    // that file (a book started for another one stays), or when the file has
    // changed since it was started or is to be read in a chosen encoding
    // (the started book is dropped).
    static std::optional<PreparedBook> take(const QString& path, const EncodingChoice& choice = {});
    // Releases a started book nobody took (its open failed before reading).
    static void drop();
};
