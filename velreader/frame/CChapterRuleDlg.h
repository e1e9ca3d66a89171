#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "velreader/text/BookText.h"
#include "velreader/text/ChapterRulePresets.h"
#include "velreader/text/ChapterTable.h"
#include "velreader/text/RuleScanner.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "目录规则…": chooses how the open book is cut into chapters, the built-in
// rule, a preset for a common shape of titles or a regular expression of the
// user's own, for this book or for every book. A rule is previewed before it is applied: the number
// of chapters, the first titles and the longest chapter, with a warning when it finds no title or
// more than kMostChapters. The preview runs on a worker thread with a time limit and can be
// stopped, so the window stays usable whatever the rule.
class CChapterRuleDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CChapterRuleDlg)

public:
    static constexpr qsizetype kMostChapters = 50000;
    static constexpr int kPreviewLimitMs = 5000;
    static constexpr int kShownTitles = 10;

    struct Choice {
        QString rule;  // empty: the built-in rule
        bool forEveryBook = false;
        ChapterTable chapters;
    };

    // `text` is the open book's; `rule` the one it is cut by now; `rules` the
    // ones written before.
    CChapterRuleDlg(BookText text, const QString& rule, bool forEveryBook, const QStringList& rules,
                    QWidget* parent = nullptr);
    ~CChapterRuleDlg() override;

    QComboBox* ruleBox() const { return m_pRule; }
    QComboBox* presetBox() const { return m_pPresets; }
    QLabel* suggestion() const { return m_pSuggestion; }
    // Offers `preset` as the one that fits the book: chosen, said why, and
    // previewed.
    void suggest(const ChapterRulePreset& preset);
    QRadioButton* everyBookButton() const { return m_pEveryBook; }
    QPushButton* previewButton() const { return m_pPreview; }
    QPushButton* applyButton() const { return m_pApply; }
    QLabel* summary() const { return m_pSummary; }
    QLabel* warning() const { return m_pWarning; }
    QPlainTextEdit* titles() const { return m_pTitles; }
    bool isPreviewing() const { return m_worker.joinable() && !m_bFinished; }
    void setPreviewLimit(int ms) { m_nLimitMs = ms; }

    // Starts the preview of the rule in the box (or stops a running one).
    void OnPreview();
    // The choice, once applied.
    const std::optional<Choice>& choice() const { return m_choice; }

private:
    QString currentRule() const;
    void onRuleEdited();
    void stopWorker();
    void showResult(RuleScanner::Result result);

    BookText m_text;
    QComboBox* m_pRule = nullptr;
    QComboBox* m_pPresets = nullptr;
    QLabel* m_pSuggestion = nullptr;
    QRadioButton* m_pThisBook = nullptr;
    QRadioButton* m_pEveryBook = nullptr;
    QPushButton* m_pPreview = nullptr;
    QPushButton* m_pApply = nullptr;
    QLabel* m_pSummary = nullptr;
    QLabel* m_pWarning = nullptr;
    QPlainTextEdit* m_pTitles = nullptr;
    int m_nLimitMs = kPreviewLimitMs;

    std::thread m_worker;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::atomic_bool m_bFinished{true};
    std::optional<RuleScanner::Result> m_previewed;  // of m_strPreviewed
    QString m_strPreviewed;
    std::optional<Choice> m_choice;
};
