#pragma once

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

#include "velreader/text/ChapterRulePresets.h"
#include "velreader/text/ChapterTable.h"

// Whether a book's chapters look right, and which preset cuts it better when
// they do not. Chapters look wrong when their numbers do not follow on (a
// title the rule missed leaves a gap) or when many titles read as sentences
// (a line of body text that happens to start like a title). Runs on any
// thread.
class ChapterRuleAdvisor final {
public:
    struct Shape {
        qsizetype titles = 0;
        qsizetype numbered = 0;  // titles with a number
        qsizetype inOrder = 0;   // numbered titles one above the numbered one before
        qsizetype sentences = 0;
        // Few enough gaps and sentences.
        bool plausible() const;
    };

    static Shape judge(const ChapterTable& chapters);
    // The preset to suggest for a book cut into `current`: none when the
    // current chapters look right or no preset does better. Stops at the
    // deadline or when `cancel` is set, with none.
    static std::optional<ChapterRulePreset> suggest(QByteArrayView text,
                                                    const ChapterTable& current,
                                                    std::chrono::steady_clock::time_point deadline,
                                                    const std::atomic_bool* cancel = nullptr);

    // The chapter number a title carries (第一百二十三章, Chapter 12, 001.),
    // Chinese or Arabic; none when it has none.
    static std::optional<qint64> numberOf(const QString& title);
};
