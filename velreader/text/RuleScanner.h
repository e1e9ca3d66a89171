#pragma once

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <chrono>

#include "velreader/text/ChapterTable.h"

// Cuts a book's GB18030 text into chapters by a rule of the user's own: a
// regular expression looked for in each line (anywhere in it, unless the
// rule anchors it with ^ and $). A matching line starts a chapter and is its
// title; text before the first title becomes an opening chapter named after
// its first line (cut to 20 bytes, as the built-in rule cuts it).
//
// A bad expression must not hang the reader: lines longer than
// kMaxTitleBytes are never titles and are not matched, so the expression
// only ever sees short texts; each match is bounded by the expression
// engine's own match limit (a runaway match fails instead of running on);
// and the scan checks its deadline and a cancel flag between lines. Runs on
// any thread.
class RuleScanner final {
public:
    static constexpr qsizetype kMaxTitleBytes = 256;

    enum class State { Done, TimedOut, Cancelled, Invalid };
    struct Result {
        State state = State::Invalid;
        ChapterTable table;
        qsizetype titles = 0;  // lines the rule matched
        QString error;         // why an expression is invalid
    };

    // An empty text when `pattern` is a usable rule, else the reason in the
    // user's words.
    static QString check(const QString& pattern);

    static Result scan(QByteArrayView text, const QString& pattern,
                       std::chrono::steady_clock::time_point deadline,
                       const std::atomic_bool* cancel = nullptr);
};
