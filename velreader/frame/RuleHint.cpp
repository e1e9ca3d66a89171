/*
 * Runs one chapter-rule scan at a time on a worker thread and brings a found preset back to this
 * object's own thread through a queued call. start() first calls cancel(), which joins the old
 * thread, because assigning to a std::thread that is still joinable ends the program. Each scan
 * has its own cancel flag, shared by worker and queued call, so a new scan cannot revive an old
 * one's result.
 */
#include "velreader/frame/RuleHint.h"

#include <QMetaObject>

#include <chrono>

#include "velreader/text/ChapterRuleAdvisor.h"

RuleHint::RuleHint(QObject* parent) : QObject(parent) {}

RuleHint::~RuleHint() {
    cancel();
}

void RuleHint::cancel() {
    if (m_cancel) {
        m_cancel->store(true);
    }
    if (m_worker.joinable()) {
        m_worker.join();  // the scan looks at the flag between lines
    }
    m_cancel.reset();
}

void RuleHint::start(const QString& path, BookText text, ChapterTable chapters) {
    cancel();
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_bDone = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    m_worker = std::thread([this, path, text = std::move(text), chapters = std::move(chapters),
                            cancel = m_cancel, deadline] {
        const std::optional<ChapterRulePreset> preset =
            ChapterRuleAdvisor::suggest(text.bytes(), chapters, deadline, cancel.get());
        text.releaseResidentPages();
        m_bDone = true;
        if (!preset || cancel->load()) {
            return;
        }
        // This object joins the thread before it goes, so it is still there.
        QMetaObject::invokeMethod(
            this,
            [this, path, preset = *preset, cancel] {
                // Checked once more on delivery, since cancel() may have run after the worker
                // queued this call.
                if (!cancel->load()) {
                    emit suggested(path, preset);
                }
            },
            Qt::QueuedConnection);
    });
}
