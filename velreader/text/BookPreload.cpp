/*
 * Loads a book and scans its chapters on a background thread ahead of its opening. start() keeps
 * one pending result in g_started, guarded by g_mutex; take() removes it and hands it over if
 * path, file state and encoding choice still match, and drop() discards it.
 */
#include "velreader/text/BookPreload.h"

#include <QDateTime>
#include <QFileInfo>

#include <future>
#include <mutex>

#include "velreader/text/ChapterScanner.h"

namespace {

// What the file was like when its preparing started.
struct FileState {
    QString canonicalPath;
    qint64 size = -1;
    QDateTime modified;

    static FileState of(const QString& path) {
        const QFileInfo info(path);
        return {info.canonicalFilePath(), info.size(), info.lastModified()};
    }
    bool operator==(const FileState&) const = default;
};

struct Started {
    FileState file;
    std::future<PreparedBook> book;
};

std::mutex g_mutex;
std::optional<Started> g_started;

}  // namespace

PreparedBook BookPreload::prepare(const QString& path, const EncodingChoice& choice) {
    PreparedBook book{BookLoader::load(path, choice), {}, choice};
    if (book.loaded.ok) {
        book.chapters = ChapterScanner::ScanChapters(book.loaded.text.bytes());
        book.loaded.text.releaseResidentPages();
    }
    return book;
}

void BookPreload::start(const QString& path) {
    // The file's state is taken before the thread starts reading, so a change during the read
    // shows up in take().
    Started started{FileState::of(path),
                    std::async(std::launch::async, [path] { return prepare(path); })};
    // A future from std::async blocks in its destructor until the work ends; declared before the
    // lock, this one is destroyed after the unlock.
    std::optional<Started> dropped;  // waited for outside the lock
    const std::lock_guard lock(g_mutex);
    dropped = std::move(g_started);
    g_started = std::move(started);
}

std::optional<PreparedBook> BookPreload::take(const QString& path, const EncodingChoice& choice) {
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    std::optional<Started> started;
    {
        const std::lock_guard lock(g_mutex);
        // A path that does not exist has an empty canonical path, and two such paths would
        // otherwise compare equal.
        if (!g_started || canonicalPath.isEmpty() ||
            g_started->file.canonicalPath != canonicalPath) {
            return std::nullopt;
        }
        started = std::move(g_started);
        // A moved-from optional still counts as holding a value, so it is emptied explicitly.
        g_started.reset();
    }
    PreparedBook book = started->book.get();
    if (!(FileState::of(path) == started->file) || book.choice != choice) {
        return std::nullopt;  // changed while or since it was read, or read otherwise
    }
    return book;
}

void BookPreload::drop() {
    std::optional<Started> dropped;  // waited for outside the lock
    const std::lock_guard lock(g_mutex);
    dropped = std::move(g_started);
    g_started.reset();
}
