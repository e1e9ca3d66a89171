#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

#include "velreader/text/BookText.h"
#include "velreader/text/ChapterRulePresets.h"
#include "velreader/text/ChapterTable.h"

// Looks, beside the window, whether the open book's chapters as the
// built-in rule cut them look wrong, and which preset would cut it better
// (ChapterRuleAdvisor). Nothing waits for it: a suggestion is reported when
// it is found, for the book it was asked for.
class RuleHint final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleHint)

public:
    // How long the presets may take on a large book.
    static constexpr int kLimitMs = 20000;

    explicit RuleHint(QObject* parent = nullptr);
    ~RuleHint() override;

    // Looks at the book `path` (its text and its chapters now); a look still
    // running for another is stopped.
    void start(const QString& path, BookText text, ChapterTable chapters);
    void cancel();
    bool isRunning() const { return m_worker.joinable() && !m_bDone; }

signals:
    void suggested(const QString& path, const ChapterRulePreset& preset);

private:
    std::thread m_worker;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::atomic_bool m_bDone{true};
};
