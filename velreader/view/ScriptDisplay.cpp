/*
 * Holds the converter for the chosen script and sends both page text and chapter titles through
 * it. Pieces are converted on request and kept by byte range, while titles are converted in
 * batches by a timer that runs until the table is exhausted. Choosing a converter does not restart
 * the titles; that takes a call to retitle() after use().
 */
#include "velreader/view/ScriptDisplay.h"

#include <algorithm>

#include "velreader/text/ChapterTable.h"
#include "velreader/text/ScriptConverter.h"
#include "velreader/view/CViewTree.h"

ScriptDisplay::ScriptDisplay(QObject* parent) : QObject(parent) {
    // A zero interval fires once the event loop has dealt with its pending events, so input and
    // painting get their turn between batches.
    m_retitleTimer.setInterval(0);
    connect(&m_retitleTimer, &QTimer::timeout, this, &ScriptDisplay::retitleSome);
}

ScriptDisplay::~ScriptDisplay() = default;

void ScriptDisplay::setTree(CViewTree* tree) {
    m_pTree = tree;
}

ScriptDisplay::Change ScriptDisplay::use(const QString& config) {
    std::shared_ptr<ScriptConverter> converter;
    if (!config.isEmpty()) {
        converter = ScriptConverter::open(config);
        if (!converter) {
            return Change::Failed;
        }
    }
    // Pointers are compared, not configuration names. Both are null when text is already shown as
    // written and stays so.
    if (converter == m_converter) {
        return Change::Same;
    }
    m_converter = std::move(converter);
    // The kept pieces are keyed by byte range alone, so they would otherwise be returned in the
    // previous script.
    m_convertedPieces.clear();
    return Change::Changed;
}

void ScriptDisplay::clear() {
    m_converter.reset();
    m_convertedPieces.clear();
    m_retitleTimer.stop();
    // The table belongs to the caller and may go away with the book, so the pointer must not
    // outlive this call.
    m_pChapters = nullptr;
}

QString ScriptDisplay::config() const {
    return m_converter ? m_converter->config() : QString();
}

QString ScriptDisplay::displayed(const QString& text) const {
    return m_converter ? m_converter->convert(text) : text;
}

QString ScriptDisplay::toBookScript(const QString& text) const {
    if (!m_converter) {
        return {};
    }
    const std::shared_ptr<ScriptConverter> back =
        ScriptConverter::open(ScriptConverter::reverseOf(m_converter->config()));
    return back ? back->convertFreely(text) : QString();
}

QString ScriptDisplay::piece(qint32 first, qint32 end, const QString& text) {
    if (!m_converter) {
        return text;
    }
    // The text itself is not compared, so a range must stand for the same text until clear() or a
    // change of converter.
    const auto key = std::make_pair(first, end);
    const auto kept = std::ranges::find(m_convertedPieces, key, &ConvertedPiece::bytes);
    if (kept != m_convertedPieces.end()) {
        return kept->text;
    }
    QString converted = m_converter->convert(text);
    if (m_convertedPieces.size() >= kKeptPieces) {
        // Drops the piece converted longest ago; finding a piece again does not move it back in
        // the order.
        m_convertedPieces.erase(m_convertedPieces.begin());
    }
    m_convertedPieces.push_back({key, converted});
    return converted;
}

void ScriptDisplay::retitle(const ChapterTable& chapters) {
    m_pChapters = &chapters;
    m_nRetitled = 0;
    m_retitleTimer.stop();
    if (m_pTree && m_converter) {
        m_retitleTimer.start();
    }
}

void ScriptDisplay::retitleSome() {
    // The tree pointer turns null by itself when the tree is destroyed, which ends the work here.
    if (!m_pTree || !m_converter || !m_pChapters ||
        m_nRetitled >= static_cast<int>(m_pChapters->chapters().size())) {
        m_retitleTimer.stop();
        return;
    }
    const std::vector<ChapterRec>& chapters = m_pChapters->chapters();
    constexpr int kBatch = 400;
    const auto first = chapters.begin() + m_nRetitled;
    // A table of 1000 titles goes in runs of 400, 400 and 200; the call after that finds nothing
    // left and stops the timer.
    const auto last = first + std::min<qsizetype>(kBatch, chapters.end() - first);
    // One conversion for the batch; no title holds a line break.
    const QString batch = ChapterRec::titleTexts({first, last}).join(u'\n');
    m_pTree->setTitles(m_converter->convert(batch).split(u'\n'), m_nRetitled);
    m_nRetitled += static_cast<int>(last - first);
}

void ScriptDisplay::finishTitles() {
    // Ends because each call either moves m_nRetitled forward or stops the timer.
    while (m_retitleTimer.isActive()) {
        retitleSome();
    }
}
