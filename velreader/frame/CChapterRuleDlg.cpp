/*
 * Tries a chapter rule on the open book before it may be applied. Edits of the rule box pass
 * through onRuleEdited(), which decides what the buttons allow; OnPreview() hands the rule to a
 * worker thread, which posts its result back to showResult() on the dialog's thread. m_previewed
 * and m_strPreviewed belong together: the last usable result and the rule it was made by. A
 * std::thread must be joined before it is assigned again or destroyed, and stopWorker() and
 * showResult() see to that.
 */
#include "velreader/frame/CChapterRuleDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "velreader/text/ChapterScanner.h"

namespace {

// Stands for the empty rule in the box. currentRule() compares with it, so this very text cannot
// be used as an expression.
const QString kBuiltIn = QStringLiteral("（内置规则）");

// From 1 MB up the size has one decimal; below that it is whole KB rounded up. So 1 byte gives 1
// KB, 1,536 bytes give 2 KB and 1,572,864 bytes give 1.5 MB.
QString sizeText(qint64 bytes) {
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1)
                                : QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

}  // namespace

CChapterRuleDlg::CChapterRuleDlg(BookText text, const QString& rule, bool forEveryBook,
                                 const QStringList& rules, QWidget* parent)
    : QDialog(parent), m_text(std::move(text)) {
    setObjectName(QStringLiteral("CChapterRuleDlg"));
    setWindowTitle(QStringLiteral("目录规则"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    m_pRule = new QComboBox(this);
    m_pRule->setObjectName(QStringLiteral("Rule"));
    m_pRule->setEditable(true);
    // Enter in the editable box would otherwise add the typed text to the list.
    m_pRule->setInsertPolicy(QComboBox::NoInsert);
    m_pRule->addItem(kBuiltIn);
    for (const QString& known : rules) {
        if (m_pRule->findText(known, Qt::MatchExactly) < 0) {
            m_pRule->addItem(known);
        }
    }
    m_pRule->setCurrentText(rule.isEmpty() ? kBuiltIn : rule);
    m_pRule->lineEdit()->setPlaceholderText(
        QStringLiteral("正则表达式，例如 ^第[0-9零一二三四五六七八九十百千]+章"));
    form->addRow(QStringLiteral("规则："), m_pRule);

    m_pPresets = new QComboBox(this);
    m_pPresets->setObjectName(QStringLiteral("Presets"));
    m_pPresets->addItem(tr("（选择预设规则）"));
    for (const ChapterRulePreset& preset : ChapterRulePresets::all()) {
        m_pPresets->addItem(preset.name, preset.rule);
    }
    form->addRow(tr("预设："), m_pPresets);
    // The activated signal comes from a choice by the user, not from setCurrentIndex(), so
    // suggest() can select a preset without a second preview starting here. Index 0 is the prompt
    // line and carries no rule.
    connect(m_pPresets, &QComboBox::activated, this, [this](int index) {
        if (index > 0) {
            m_pRule->setCurrentText(m_pPresets->itemData(index).toString());
            OnPreview();
        }
    });

    m_pThisBook = new QRadioButton(QStringLiteral("仅用于本书"), this);
    m_pThisBook->setObjectName(QStringLiteral("ThisBook"));
    m_pEveryBook = new QRadioButton(QStringLiteral("用于所有未单独设置的书"), this);
    m_pEveryBook->setObjectName(QStringLiteral("EveryBook"));
    auto* scope = new QButtonGroup(this);
    scope->addButton(m_pThisBook);
    scope->addButton(m_pEveryBook);
    (forEveryBook ? m_pEveryBook : m_pThisBook)->setChecked(true);
    auto* scopes = new QHBoxLayout;
    scopes->addWidget(m_pThisBook);
    scopes->addWidget(m_pEveryBook);
    scopes->addStretch(1);
    form->addRow(QStringLiteral("范围："), scopes);
    layout->addLayout(form);

    m_pSuggestion = new QLabel(this);
    m_pSuggestion->setObjectName(QStringLiteral("Suggestion"));
    m_pSuggestion->setTextFormat(Qt::PlainText);
    m_pSuggestion->setWordWrap(true);
    m_pSuggestion->hide();
    layout->addWidget(m_pSuggestion);

    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName(QStringLiteral("Summary"));
    // Chapter titles from the book end up in this label; as plain text, angle brackets in them are
    // not taken for markup.
    m_pSummary->setTextFormat(Qt::PlainText);
    m_pSummary->setWordWrap(true);
    layout->addWidget(m_pSummary);
    m_pWarning = new QLabel(this);
    m_pWarning->setObjectName(QStringLiteral("Warning"));
    m_pWarning->setTextFormat(Qt::PlainText);
    m_pWarning->setWordWrap(true);
    QPalette red = m_pWarning->palette();
    red.setColor(QPalette::WindowText, QColor(200, 0, 0));
    m_pWarning->setPalette(red);
    layout->addWidget(m_pWarning);
    m_pTitles = new QPlainTextEdit(this);
    m_pTitles->setObjectName(QStringLiteral("Titles"));
    m_pTitles->setReadOnly(true);
    m_pTitles->setMinimumSize(420, 200);
    layout->addWidget(m_pTitles, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_pPreview = buttons->addButton(QStringLiteral("预览"), QDialogButtonBox::ActionRole);
    m_pPreview->setObjectName(QStringLiteral("Preview"));
    m_pApply = buttons->addButton(QStringLiteral("应用"), QDialogButtonBox::AcceptRole);
    m_pApply->setObjectName(QStringLiteral("Apply"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(buttons);

    connect(m_pPreview, &QPushButton::clicked, this, &CChapterRuleDlg::OnPreview);
    // The table kept with the choice must come from the rule in the box, hence the comparison. The
    // scope is read only now, so changing it needs no new preview.
    connect(m_pApply, &QPushButton::clicked, this, [this] {
        if (!m_previewed || m_strPreviewed != currentRule()) {
            return;
        }
        m_choice = Choice{m_strPreviewed, m_pEveryBook->isChecked(), m_previewed->table};
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the box is filled, so the filling raises no calls; the one direct call then
    // sets the buttons for the starting rule.
    connect(m_pRule, &QComboBox::currentTextChanged, this, &CChapterRuleDlg::onRuleEdited);
    onRuleEdited();
}

// The worker calls back into this object and must have ended before any member goes. A result
// still queued is dropped by Qt together with its receiver.
CChapterRuleDlg::~CChapterRuleDlg() {
    stopWorker();
}

// Must be called while no preview runs, because OnPreview() would stop that one instead of
// starting another.
void CChapterRuleDlg::suggest(const ChapterRulePreset& preset) {
    m_pSuggestion->setText(
        tr("按内置规则分出的章节看起来不对（章节号不连续或标题像正文），建议试用预设“%1”。")
            .arg(preset.name));
    m_pSuggestion->show();
    m_pPresets->setCurrentIndex(m_pPresets->findData(preset.rule));
    m_pRule->setCurrentText(preset.rule);
    OnPreview();
}

QString CChapterRuleDlg::currentRule() const {
    const QString text = m_pRule->currentText();
    return text == kBuiltIn ? QString() : text;
}

// Going back to the text previewed last enables the apply button again without a new scan, since
// m_previewed is kept until the next preview starts.
void CChapterRuleDlg::onRuleEdited() {
    // Only a previewed rule can be applied; a wrong one says why at once.
    m_pApply->setEnabled(m_previewed && m_strPreviewed == currentRule() &&
                         m_previewed->state == RuleScanner::State::Done);
    const QString rule = currentRule();
    m_pWarning->setText(rule.isEmpty() ? QString() : RuleScanner::check(rule));
    // During a preview this is the stop button, so it stays usable even while the text being typed
    // is a wrong rule.
    m_pPreview->setEnabled(isPreviewing() || m_pWarning->text().isEmpty());
}

// The flag is raised before the join, so that a rule scan can end early. The built-in scan is
// given no flag, and the join waits until it is through.
void CChapterRuleDlg::stopWorker() {
    if (m_cancel) {
        m_cancel->store(true);
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_cancel.reset();
}

void CChapterRuleDlg::OnPreview() {
    if (isPreviewing()) {
        stopWorker();
        m_bFinished = true;
        m_pPreview->setText(QStringLiteral("预览"));
        m_pSummary->setText(QStringLiteral("预览已停止。"));
        return;
    }
    // By now the worker has been joined, by showResult() or an earlier stop, so this only lets go
    // of the old flag.
    stopWorker();
    const QString rule = currentRule();
    m_previewed.reset();
    // Noted at the start because the box may be edited while the worker runs; showResult()
    // compares the two again.
    m_strPreviewed = rule;
    m_pApply->setEnabled(false);
    m_pTitles->clear();
    m_pWarning->clear();
    m_pSummary->setText(QStringLiteral("正在预览……"));
    m_pPreview->setText(QStringLiteral("停止"));
    m_bFinished = false;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nLimitMs);
    // The worker holds its own copy of the text and of the flag.
    m_worker = std::thread([this, text = m_text, rule, cancel = m_cancel, deadline] {
        RuleScanner::Result result;
        if (rule.isEmpty()) {
            result.table = ChapterScanner::ScanChapters(text.bytes());
            result.titles = result.table.count();
            result.state = RuleScanner::State::Done;
        } else {
            result = RuleScanner::scan(text.bytes(), rule, deadline, cancel.get());
        }
        // OnPreview() sets the texts for a stop itself, so a cancelled scan posts nothing.
        if (result.state == RuleScanner::State::Cancelled) {
            return;
        }
        // The dialog joins this thread before it goes, so it is still there.
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { showResult(std::move(result)); },
            Qt::QueuedConnection);
    });
}

// Runs on the dialog's thread. The worker has nothing left to do after posting, so the join is
// short. A timed-out or invalid scan leaves m_previewed empty, and with it the apply button
// disabled.
void CChapterRuleDlg::showResult(RuleScanner::Result result) {
    m_bFinished = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_pPreview->setText(QStringLiteral("预览"));
    if (result.state == RuleScanner::State::TimedOut) {
        m_pSummary->setText(QStringLiteral("预览已停止。"));
        m_pWarning->setText(
            QStringLiteral("规则运行超过 %1 秒仍未完成，已停止。请换一条更简单的规则。")
                .arg(m_nLimitMs / 1000.0));
        return;
    }
    if (result.state == RuleScanner::State::Invalid) {
        m_pSummary->clear();
        m_pWarning->setText(result.error);
        return;
    }
    const std::vector<ChapterRec>& chapters = result.table.chapters();
    QStringList shown;
    // With 12 chapters the list shows ten titles and a line of dots; with exactly ten there are no
    // dots.
    for (size_t k = 0; k < chapters.size() && k < size_t(kShownTitles); ++k) {
        shown.append(chapters[k].titleText());
    }
    if (chapters.size() > size_t(kShownTitles)) {
        shown.append(QStringLiteral("……"));
    }
    m_pTitles->setPlainText(shown.join(u'\n'));
    QString summary = QStringLiteral("共 %1 章。").arg(chapters.size());
    // Of equally long chapters the first is named. An empty table yields end(), and the summary
    // then gives the count alone.
    const auto longest = std::ranges::max_element(
        chapters, {}, [](const ChapterRec& c) { return qint64(c.nEnd) - c.nStart; });
    if (longest != chapters.end()) {
        summary +=
            QStringLiteral("最长的一章：%1（%2）")
                .arg(longest->titleText(), sizeText(qint64(longest->nEnd) - longest->nStart));
    }
    m_pSummary->setText(summary);
    // A warning does not forbid the rule: the result is still kept and can be applied. Exactly
    // 50,000 chapters give no warning yet.
    if (result.titles == 0) {
        m_pWarning->setText(QStringLiteral("这条规则在本书中找不到任何章节标题。"));
    } else if (result.table.count() > kMostChapters) {
        m_pWarning->setText(
            QStringLiteral("这条规则找到了 %1 章，超过 50,000 章，可能把正文也当成了标题。")
                .arg(result.table.count()));
    }
    // Moved last, because `chapters` and `longest` refer into `result`.
    m_previewed = std::move(result);
    m_pApply->setEnabled(m_strPreviewed == currentRule());
}
