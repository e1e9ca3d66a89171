#include "velreader/view/CVelReaderView.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTreeWidgetItem>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <utility>

#include "shared/platform/Gb18030.h"
#include "velreader/text/DisplayText.h"
#include "velreader/text/RuleScanner.h"
#include "velreader/view/CViewTree.h"
#include "velreader/view/ScriptDisplay.h"
#include "velreader/view/VisualLines.h"

namespace {

// The clerical face, else a brush face; without either, the body's own serif
// family (bold, in the title's colour), whose font is loaded for the body
// anyway: another family would cost its own font's memory for one line.
QStringList titleFamilies() {
    return {QStringLiteral("LiSu"), QStringLiteral("AR PL UKai CN"),
            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
            QStringLiteral("serif")};
}

// A long range is laid out this many pieces at a time: the top line stays in
// the middle one, so a page up or down never reaches the edge of the text
// laid out before the pieces move along.
constexpr int kLaidOutPieces = 3;
static_assert(ScriptDisplay::kKeptPieces >= 2 * kLaidOutPieces);

}  // namespace

// Keeps scrolling from moving the pieces along while the view places the
// text itself.
class CVelReaderView::MovingGuard final {
public:
    explicit MovingGuard(CVelReaderView& view) : m_view(view) { ++m_view.m_nMoving; }
    ~MovingGuard() { --m_view.m_nMoving; }
    Q_DISABLE_COPY_MOVE(MovingGuard)

private:
    CVelReaderView& m_view;
};

CVelReaderView::CVelReaderView(CViewTree* tree, QWidget* parent)
    : QTextEdit(parent), m_pTree(tree) {
    setObjectName(QStringLiteral("CVelReaderView"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    applyStyleColours();
    document()->setDefaultFont(m_style.bodyFont());
    m_scroller.setSpeed(m_style.scrollSpeed);

    m_script.setTree(tree);
    connect(&m_finder, &BookFinder::progress, this, &CVelReaderView::searchProgress);
    connect(&m_finder, &BookFinder::found, this, [this](qint32 byte, qsizetype length) {
        showMatch(byte, length);
        emit searchFinished(true);
    });
    connect(&m_finder, &BookFinder::notFound, this, [this](const QString& typed) {
        emit noticeRequested(QStringLiteral("找不到“%1”").arg(typed));
        emit searchFinished(false);
    });
    connect(&m_scroller, &AutoScroller::step, this, &CVelReaderView::OnAutoScrollTimer);
    connect(&m_scroller, &AutoScroller::runningChanged, this, [this](bool running) {
        m_actions.value(ID_AUTO_SCROLL)
            ->setText(running ? QStringLiteral("停止滚动") : QStringLiteral("开始滚动"));
        emit autoScrollChanged(running);
    });
    // Every scroll, by any means, moves the reading position.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        followScroll();
        if (m_bOpen) {
            UpdateProgress();
        }
    });
    if (m_pTree) {
        connect(m_pTree, &CViewTree::chapterActivated, this, &CVelReaderView::ShowChapter);
    }

    QAction* copy = addCommand(ID_EDIT_COPY, QStringLiteral("复制(&C)\tCtrl+C"), nullptr);
    connect(copy, &QAction::triggered, this, &QTextEdit::copy);
    addCommand(ID_STOP_READING, QStringLiteral("停止阅读"), &CVelReaderView::OnStopReading);
    addCommand(ID_AUTO_SCROLL, QStringLiteral("开始滚动"), &CVelReaderView::OnAutoScroll);
    addCommand(ID_NEXT_PAGE, QStringLiteral("下一页"), &CVelReaderView::OnNextPage);
    addCommand(ID_PREV_PAGE, QStringLiteral("上一页"), &CVelReaderView::OnPrevPage);
    addCommand(ID_PREV_CHAPTER, QStringLiteral("上一章"), &CVelReaderView::OnPrevChapter);
    addCommand(ID_NEXT_CHAPTER, QStringLiteral("下一章"), &CVelReaderView::OnNextChapter);
    addCommand(ID_OPEN_TXT, QStringLiteral("打开TXT"), nullptr);
    // Finding is the view's own: the keys work wherever the view has focus.
    const struct {
        int id;
        const char16_t* text;
        QKeySequence keys;
        void (CVelReaderView::*slot)();
    } finding[] = {
        {ID_EDIT_FIND, u"查找(&F)...", QKeySequence(Qt::CTRL | Qt::Key_F),
         &CVelReaderView::OnEditFind},
        {ID_EDIT_REPEAT, u"查找下一个", QKeySequence(Qt::Key_F3), &CVelReaderView::OnEditRepeat},
    };
    for (const auto& command : finding) {
        QAction* find = addCommand(command.id, QString::fromUtf16(command.text), command.slot);
        find->setShortcut(command.keys);
        find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(find);
    }
    const struct {
        int id;
        const char16_t* text;
        QList<QKeySequence> keys;
        void (CVelReaderView::*slot)();
    } sizing[] = {
        {ID_FONT_LARGER,
         u"放大字体",
         {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
         &CVelReaderView::OnFontLarger},
        {ID_FONT_SMALLER,
         u"缩小字体",
         {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
         &CVelReaderView::OnFontSmaller},
    };
    for (const auto& command : sizing) {
        QAction* size = addCommand(command.id, QString::fromUtf16(command.text), command.slot);
        size->setShortcuts(command.keys);
        size->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(size);
    }
    setFindPrompt({});
}

CVelReaderView::~CVelReaderView() {
    // The position reaches the record before the bookrack is written; nobody
    // listens any more.
    blockSignals(true);
    CloseBook();
}

QAction* CVelReaderView::addCommand(int commandId, const QString& text,
                                    void (CVelReaderView::*slot)()) {
    auto* command = new QAction(text, this);
    command->setObjectName(QStringLiteral("id%1").arg(commandId));
    if (slot) {
        connect(command, &QAction::triggered, this, slot);
    }
    m_actions.insert(commandId, command);
    return command;
}

bool CVelReaderView::OpenBook(FileData& record) {
    if (FileData* open = book();
        open && std::strncmp(open->szPath, record.szPath, sizeof record.szPath) == 0) {
        emit activateRequested();
        return true;
    }
    if (book()) {
        CloseBook();
    }
    const BookDocument::OpenResult result =
        m_doc.OpenBook(record, m_encodingLookup ? m_encodingLookup(record) : EncodingChoice());
    if (!result.ok) {
        emit noticeRequested(result.error);
        return false;
    }
    // Told once the book is open: whoever shows the notice may then run
    // anything, even close the book again.
    const QString notice = applyOwnRule(record);
    const QString config = m_conversionLookup ? m_conversionLookup(record) : QString();
    m_script.clear();
    m_script.use(config);
    emit captionChanged(record.name());
    if (m_pTree) {
        m_pTree->Fill(record.name(), m_doc.chapters());
        m_script.retitle(m_doc.chapters());
    }
    clampCurrentChapter();
    // The position is counted in lines of the view's own width: bring the
    // view forward before laying the text out.
    emit activateRequested();
    {
        const MovingGuard placing(*this);
        if (record.bJoined == 1) {
            ShowJoined(false);
        } else {
            ShowChapter(record.nCurChapter);
        }
        moveCursor(QTextCursor::Start);
    }
    restoreReadingLine(record.nFirstLine);
    m_bOpen = 1;
    UpdateProgress();
    emit bookNameChanged(record.name());
    emit bookChanged();
    if (!notice.isEmpty()) {
        emit noticeRequested(notice);
    }
    return true;
}

bool CVelReaderView::ReopenBook() {
    FileData* record = book();
    if (!record) {
        return false;
    }
    CloseBook();
    return OpenBook(*record);
}

QString CVelReaderView::applyOwnRule(const FileData& record) {
    const QString rule = m_ruleLookup ? m_ruleLookup(record) : QString();
    if (rule.isEmpty()) {
        return {};
    }
    const RuleScanner::Result cut = RuleScanner::scan(
        m_doc.text().bytes(), rule,
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenRuleMs));
    m_doc.text().releaseResidentPages();
    if (cut.state == RuleScanner::State::Done) {
        m_doc.setChapters(cut.table);
        return {};
    }
    // The book still opens, cut by the built-in rule.
    return cut.state == RuleScanner::State::Invalid
               ? QStringLiteral("目录规则无效，本次按内置规则分章：\n%1").arg(cut.error)
               : QStringLiteral("目录规则运行超时，本次按内置规则分章：\n%1").arg(rule);
}

void CVelReaderView::ShowSpoken(qint32 first, qint32 end) {
    FileData* record = book();
    if (!record) {
        return;
    }
    m_nSpokenFirst = first;
    m_nSpokenEnd = end;
    const bool laidOut =
        m_map.hasRange() && first >= m_map.shownFirstByte() && first < m_map.shownEndByte();
    if (!laidOut) {
        // Runs on into the next chapter (or into the next pieces of a long one).
        GoToByte(first);
    }
    applySpoken();
    // Kept in view: a sentence that starts or ends off the page brings its
    // first line to the top.
    bringIntoView(m_map.charOfByte(first), m_map.charOfByte(end), 0);
}

void CVelReaderView::bringIntoView(int firstChar, int endChar, int contextLines) {
    const VisualLines all = lines();
    const int value = verticalScrollBar()->value();
    const int top = all.lineAt(value);
    // A line scrolled partly out at the top is not shown whole.
    const int firstWhole = all.topOf(top) >= value ? top : top + 1;
    const int lastWhole = all.lastLineEndingBy(value + viewport()->height());
    const int firstLine = all.lineOfPosition(firstChar);
    const int lastLine = all.lineOfPosition(std::max(endChar - 1, firstChar));
    if (firstLine < firstWhole || lastLine > lastWhole) {
        scrollToLine(firstLine - contextLines);
    }
}

void CVelReaderView::clearSpoken() {
    m_nSpokenFirst = m_nSpokenEnd = -1;
    setExtraSelections({});
}

void CVelReaderView::applySpoken() {
    if (m_nSpokenFirst < 0 || !m_map.isLaidOut() || m_nSpokenFirst >= m_map.shownEndByte() ||
        m_nSpokenEnd <= m_map.shownFirstByte()) {
        setExtraSelections({});
        return;
    }
    QTextEdit::ExtraSelection spoken;
    spoken.cursor = QTextCursor(document());
    spoken.cursor.setPosition(m_map.charOfByte(std::max(m_nSpokenFirst, m_map.shownFirstByte())));
    spoken.cursor.setPosition(m_map.charOfByte(std::min(m_nSpokenEnd, m_map.shownEndByte())),
                              QTextCursor::KeepAnchor);
    spoken.format.setBackground(m_style.colours().spoken);
    setExtraSelections({spoken});
}

QString CVelReaderView::spokenText() const {
    const QList<QTextEdit::ExtraSelection> marked = extraSelections();
    return marked.isEmpty() ? QString() : marked.first().cursor.selectedText();
}

QString CVelReaderView::conversion() const {
    return m_script.config();
}

QString CVelReaderView::displayed(const QString& text) const {
    return m_script.displayed(text);
}

void CVelReaderView::finishTreeTitles() {
    m_script.finishTitles();
}

bool CVelReaderView::setConversion(const QString& config) {
    const ScriptDisplay::Change change = m_script.use(config);
    if (change != ScriptDisplay::Change::Changed) {
        return change == ScriptDisplay::Change::Same;
    }
    FileData* record = book();
    if (!record) {
        return true;
    }
    if (m_pTree) {
        // Titles as written, then in the new script.
        m_pTree->setTitles(ChapterRec::titleTexts(m_doc.chapters().chapters()));
        m_script.retitle(m_doc.chapters());
    }
    if (const ChapterRec* chapter = m_doc.chapters().FindChapterItem(record->nCurChapter)) {
        emit captionChanged(displayed(chapter->titleText()));
    }
    if (m_map.hasRange()) {
        // The same pieces and characters: only the glyphs change, and the
        // character at the top stays there.
        const int topChar = lines().startOf(firstVisibleLine());
        const MovingGuard placing(*this);
        showPieces(m_map.firstPiece() == 0 ? 0 : m_map.firstPiece() + 1);
        scrollToLine(lines().lineOfPosition(topChar));
    }
    UpdateProgress();
    emit conversionChanged();
    return true;
}

void CVelReaderView::ApplyChapters(ChapterTable chapters) {
    FileData* record = book();
    if (!record) {
        return;
    }
    const qint32 top = topByte();
    StopAutoScroll();
    m_doc.setChapters(std::move(chapters));
    if (m_pTree) {
        m_pTree->Fill(record->name(), m_doc.chapters());
        m_script.retitle(m_doc.chapters());
    }
    record->nCurChapter = 1;
    clampCurrentChapter();
    GoToByte(top);
}

void CVelReaderView::StorePosition() {
    if (FileData* record = book()) {
        record->nFirstLine = readingLine();
        clampCurrentChapter();
    }
}

void CVelReaderView::CloseBook() {
    cancelSearch();
    m_nMatchEnd = -1;
    if (book()) {
        StorePosition();
        StopAutoScroll();
        m_doc.CloseBook();
        m_bOpen = 0;
    }
    m_script.clear();
    m_nSpokenFirst = m_nSpokenEnd = -1;
    setExtraSelections({});
    m_shown = {};
    m_nTitleStart = -1;
    m_nTitleLength = 0;
    m_map.clear();
    if (m_pTree) {
        m_pTree->DeleteAllItems();
    }
    clear();
    emit captionChanged(QStringLiteral(" "));
    emit bookNameChanged(QStringLiteral(" "));
    emit progressChanged(QStringLiteral("0.0%"), 0);
    emit bookChanged();
}

void CVelReaderView::clampCurrentChapter() {
    FileData* record = book();
    if (record->nCurChapter > record->nChapterCount) {
        record->nCurChapter = record->nChapterCount;
    } else if (record->nCurChapter < 1) {
        record->nCurChapter = 1;
    }
}

void CVelReaderView::ShowChapter(qint32 n) {
    FileData* record = book();
    if (!record) {
        return;
    }
    if (n > record->nChapterCount) {
        StopAutoScroll();
        return;
    }
    record->nCurChapter = n;
    const ChapterRec* chapter = m_doc.chapters().FindChapterItem(n);
    if (!chapter) {
        return;
    }
    selectChapterItem(*chapter);
    showRange(*chapter, chapter->nStart, chapter->nStart);
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
    record->bJoined = 0;
    UpdateProgress();
}

void CVelReaderView::ShowJoined(bool advance) {
    FileData* record = book();
    if (!record) {
        return;
    }
    if (record->nCurChapter > record->nChapterCount) {
        StopAutoScroll();
        return;
    }
    if (advance) {
        if (record->nCurChapter == record->nChapterCount) {
            StopAutoScroll();  // the end of the book
            return;
        }
        ++record->nCurChapter;
    }
    const ChapterRec* chapter = m_doc.chapters().FindChapterItem(record->nCurChapter);
    if (!chapter) {
        StopAutoScroll();
        return;
    }
    selectChapterItem(*chapter);
    // One repaint for the new text at its new place.
    setUpdatesEnabled(false);
    {
        const MovingGuard placing(*this);
        // A long range lays out the end of the chapter before with the title.
        showRange(*chapter, chapter->nPrevStart, chapter->nStart - 1);
        moveCursor(QTextCursor::Start);
        scrollToLine(lines().lineOfPosition(m_nTitleStart) - 2);
    }
    setUpdatesEnabled(true);
    record->bJoined = 1;
}

void CVelReaderView::showRange(const ChapterRec& chapter, qint32 first, qint32 topByte) {
    const QByteArray& text = m_doc.text().bytes();
    const auto end =
        static_cast<qint32>(qBound(qsizetype(0), qsizetype(chapter.nEnd), text.size()));
    first = qBound(0, first, end);
    const qint32 start = qBound(first, chapter.nStart, end);
    // The title is the chapter's first line, after any leading blanks.
    m_nTitleByte =
        start + static_cast<qint32>(skipBlanks(QByteArrayView(text).sliced(start, end - start)));
    m_nTitleBytes = chapter.title.size();
    m_map.setRange(text, TextPieces(text, first, end, start, m_nWholeBytes, m_nPieceBytes));
    showPieces(m_map.pieces().pieceAt(topByte));
}

void CVelReaderView::showPieces(int piece) {
    const MovingGuard placing(*this);
    const int count = std::min(kLaidOutPieces, m_map.pieces().count());
    const int firstPiece = std::clamp(piece - 1, 0, m_map.pieces().count() - count);
    m_map.startLayout(firstPiece);
    const QByteArrayView text(m_doc.text().bytes());
    QString shown;
    m_nTitleStart = -1;
    m_nTitleLength = 0;
    qsizetype titleLength = 0;
    for (int k = firstPiece; k < firstPiece + count; ++k) {
        const qint32 from = m_map.pieces().start(k);
        const QByteArrayView bytes = text.sliced(from, m_map.pieces().end(k) - from);
        const bool hasTitle = m_nTitleByte >= from && m_nTitleByte < m_map.pieces().end(k);
        DisplayText part = DisplayText::make(bytes, hasTitle ? m_nTitleByte - from : 0,
                                             hasTitle ? m_nTitleBytes : 0);
        m_map.addPiece(static_cast<int>(shown.size()));
        // Each line keeps its length, so the offsets below still hold.
        part.text = m_script.piece(from, m_map.pieces().end(k), part.text);
        if (m_map.pieces().endsInsideParagraph(text, k)) {
            // A paragraph too long to lay out whole (a book without line
            // breaks): each of its pieces is a line of its own, laid out the
            // same whichever pieces are shown with it.
            part.text += u'\n';
        }
        if (hasTitle) {
            m_nTitleStart = static_cast<int>(shown.size() + part.titleStart);
            titleLength = part.titleLength;
        }
        shown += part.text;
    }
    m_shown = chapterShare(m_map.shownFirstByte(), m_map.shownEndByte(), m_doc.text().length());
    // The document's own setter gives the new text the body format; the
    // edit's setter would hand it the format at the cursor, which may sit in
    // the old title.
    document()->setPlainText(shown);
    // Measured in the body's font, so only once there is text to show: a
    // program started without a book never loads that font.
    applySideMargins();
    // Finish the layout before formatting: a format change while the layout
    // is still in progress leaves the paragraphs after it unlaid.
    document()->documentLayout()->documentSize();
    m_nTitleLength = static_cast<int>(titleLength);
    formatShownText();
    applySpoken();
}

void CVelReaderView::formatShownText() {
    if (!m_style.isDefaultSpacing()) {
        QTextBlockFormat spacing;
        spacing.setLineHeight(m_style.lineSpacing, QTextBlockFormat::ProportionalHeight);
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(spacing);
        document()->documentLayout()->documentSize();
    }
    if (m_nTitleStart < 0 || m_nTitleLength == 0) {
        return;
    }
    const int twips = m_style.fontSize * m_style.fontSize;
    QTextCharFormat title;
    QFont face = m_style.bodyFont();
    face.setFamilies(titleFamilies());
    title.setFont(face, QTextCharFormat::FontPropertiesSpecifiedOnly);
    title.setForeground(m_style.colours().title);
    // The character offset as a share of the character height, in per cent.
    title.setBaselineOffset(100.0 * m_nLineSpacing / twips);
    QTextCursor cursor(document());
    cursor.setPosition(m_nTitleStart);
    cursor.setPosition(m_nTitleStart + m_nTitleLength, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(title);
}

void CVelReaderView::applySideMargins() {
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const qreal margin = m_style.sideMarginPixels();
    if (format.leftMargin() != margin || format.rightMargin() != margin) {
        format.setLeftMargin(margin);
        format.setRightMargin(margin);
        root->setFrameFormat(format);
    }
}

void CVelReaderView::applyStyleColours() {
    const ReadingStyle::Colours colours = m_style.colours();
    QPalette shown = palette();
    shown.setColor(QPalette::Base, colours.background);
    shown.setColor(QPalette::Text, colours.text);
    setPalette(shown);
}

void CVelReaderView::setReadingStyle(const ReadingStyle& wanted) {
    const ReadingStyle style = wanted.bounded();
    if (style == m_style) {
        return;
    }
    m_scroller.setSpeed(style.scrollSpeed);
    if (style.laysOutAs(m_style)) {
        m_style = style;
        emit readingStyleChanged(m_style);
        return;
    }
    // The character at the top of the view stays there.
    const int topChar = lines().startOf(firstVisibleLine());
    m_style = style;
    applyStyleColours();
    {
        const MovingGuard placing(*this);
        document()->setDefaultFont(m_style.bodyFont());
        if (book() && m_map.hasRange()) {
            // Laid out again from the bytes: the pieces and their characters
            // stay the same, only the formats change.
            showPieces(m_map.firstPiece() == 0 ? 0 : m_map.firstPiece() + 1);
            scrollToLine(lines().lineOfPosition(topChar));
        }
    }
    UpdateProgress();
    emit readingStyleChanged(m_style);
}

void CVelReaderView::OnFontLarger() {
    ReadingStyle style = m_style;
    ++style.fontSize;
    setReadingStyle(style);
}

void CVelReaderView::OnFontSmaller() {
    ReadingStyle style = m_style;
    --style.fontSize;
    setReadingStyle(style);
}

int CVelReaderView::pieceOfLine(const VisualLines& all, int line) const {
    int piece = m_map.firstPiece();
    for (int k = piece + 1; k <= m_map.lastPiece(); ++k) {
        if (all.lineOfPosition(m_map.charOfPiece(k)) <= line) {
            piece = k;
        }
    }
    return piece;
}

int CVelReaderView::firstLineOfPiece(const VisualLines& all, int piece) const {
    return all.lineOfPosition(m_map.charOfPiece(piece));
}

void CVelReaderView::followScroll() {
    if (m_nMoving > 0 || !book() || m_map.pieces().count() <= kLaidOutPieces) {
        return;
    }
    const VisualLines all = lines();
    const int value = verticalScrollBar()->value();
    const int top = all.lineAt(value);
    const int piece = pieceOfLine(all, top);
    const int last = m_map.lastPiece();
    if ((piece == m_map.firstPiece() && piece > 0) || (piece == last && !m_map.laidOutToEnd())) {
        // The same pixel of the same line stays at the top.
        showPieceLine(piece, top - firstLineOfPiece(all, piece), value - qCeil(all.topOf(top)));
    }
}

void CVelReaderView::showPieceLine(int piece, int line, int offset) {
    const MovingGuard placing(*this);
    showPieces(piece);
    const VisualLines all = lines();
    const int target =
        std::clamp(firstLineOfPiece(all, piece) + line, 0, std::max(all.count() - 1, 0));
    verticalScrollBar()->setValue(target == 0 ? offset : qCeil(all.topOf(target)) + offset);
}

int CVelReaderView::readingLine() const {
    if (m_map.pieces().isWhole()) {
        return firstVisibleLine();
    }
    const VisualLines all = lines();
    const int top = all.lineAt(verticalScrollBar()->value());
    const int piece = pieceOfLine(all, top);
    const qint32 bytes = m_map.pieces().end(piece) - m_map.pieces().start(piece);
    const int line = std::min(top - firstLineOfPiece(all, piece), bytes - 1);
    return m_map.pieces().start(piece) - m_map.pieces().first() + line;
}

void CVelReaderView::restoreReadingLine(int line) {
    if (m_map.pieces().isWhole()) {
        scrollToLine(line);
        return;
    }
    const qint32 offset = static_cast<qint32>(std::clamp<qint64>(
        qint64(m_map.pieces().first()) + line, m_map.pieces().first(), m_map.pieces().end() - 1));
    const int piece = m_map.pieces().pieceAt(offset);
    showPieceLine(piece, offset - m_map.pieces().start(piece), 0);
}

void CVelReaderView::setPieceSizes(qsizetype wholeBytes, qsizetype pieceBytes) {
    m_nWholeBytes = wholeBytes;
    m_nPieceBytes = pieceBytes;
}

void CVelReaderView::selectChapterItem(const ChapterRec& chapter) {
    emit captionChanged(displayed(chapter.titleText()));
    if (!m_pTree) {
        return;
    }
    if (QTreeWidgetItem* item = m_pTree->FindChapterItem(chapter.nIndex)) {
        m_pTree->setCurrentItem(item);
        m_pTree->scrollToItem(item);
    }
}

void CVelReaderView::UpdateProgress() {
    FileData* record = book();
    if (!m_bOpen || !record) {
        return;
    }
    const QScrollBar* bar = verticalScrollBar();
    const ProgressFigures figures =
        computeProgress({bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()}, m_shown);
    record->fPageFraction = figures.fPageFraction;
    record->fProgress = figures.fProgress;
    emit progressChanged(figures.text, figures.barValue);
}

void CVelReaderView::OnStopReading() {
    CloseBook();
    emit readingStopped();
}

void CVelReaderView::OnAutoScroll() {
    if (book()) {
        setAutoScroll(!m_scroller.isRunning());
    }
}

void CVelReaderView::StopAutoScroll() {
    setAutoScroll(false);
}

void CVelReaderView::setAutoScroll(bool running) {
    m_scroller.setRunning(running);
}

bool CVelReaderView::atBottom() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum() && m_map.laidOutToEnd();
}

void CVelReaderView::OnAutoScrollTimer() {
    if (!book()) {
        StopAutoScroll();
        return;
    }
    if (atBottom()) {
        ShowJoined(true);
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + AutoScroller::kStepPixels);
}

void CVelReaderView::OnNextPage() {
    if (!book()) {
        return;
    }
    // Pages turn by whole lines: the last line shown whole stays in sight at
    // the top, and a line cut at the bottom is shown whole on the next page.
    const VisualLines before = lines();
    QScrollBar* bar = verticalScrollBar();
    const int first = before.lineAt(bar->value());
    const int lastWhole =
        std::max(before.lastLineEndingBy(bar->value() + viewport()->height()), first);
    if (bar->pageStep() < bar->maximum() - bar->value() || !m_map.laidOutToEnd()) {
        scrollToLine(std::max(lastWhole, first + 1));
        return;
    }
    // The rest of the text is on this page: continue with the next chapter,
    // starting with the lines of this one not seen whole yet.
    const int unseen = std::max(before.count() - 1 - lastWhole, 0);
    bar->setValue(bar->maximum());
    const qint32 chapter = book()->nCurChapter;
    ShowJoined(true);
    if (book()->nCurChapter != chapter) {
        scrollToLine(lines().lineOfPosition(m_nTitleStart) - unseen);
    }
}

void CVelReaderView::OnPrevPage() {
    if (!book()) {
        return;
    }
    const VisualLines all = lines();
    const int value = verticalScrollBar()->value();
    const int first = all.lineAt(value);
    const int whole = all.lastLineEndingBy(value + viewport()->height()) - first + 1;
    scrollToLine(first - std::max(whole - 1, 1));
}

void CVelReaderView::OnPrevChapter() {
    FileData* record = book();
    if (!record) {
        return;
    }
    record->nCurChapter = record->nCurChapter > 1 ? record->nCurChapter - 1 : 1;
    ShowChapter(record->nCurChapter);
}

void CVelReaderView::OnNextChapter() {
    FileData* record = book();
    if (!record) {
        return;
    }
    if (record->nCurChapter < record->nChapterCount) {
        ShowChapter(record->nCurChapter + 1);
    } else {
        emit noticeRequested(QStringLiteral("已经最后一章"));
    }
}

QMenu* CVelReaderView::createContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(action(ID_EDIT_COPY));
    menu->addSeparator();
    menu->addAction(action(ID_STOP_READING));
    menu->addSeparator();
    for (int id : {ID_AUTO_SCROLL, ID_NEXT_PAGE, ID_PREV_PAGE, ID_PREV_CHAPTER, ID_NEXT_CHAPTER}) {
        menu->addAction(action(id));
    }
    return menu;
}

void CVelReaderView::paintEvent(QPaintEvent* event) {
    // Only whole lines: a line cut by the bottom edge is left to the next
    // page, where it shows whole.
    const int value = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int whole = qFloor(wholeLinesEnd(*document(), value, value + height)) - value;
    if (whole < height) {
        QPaintEvent clipped(event->region().intersected(QRect(0, 0, viewport()->width(), whole)));
        QTextEdit::paintEvent(&clipped);
    } else {
        QTextEdit::paintEvent(event);
    }
    if (m_bOpen && m_afterBookPainted) {
        std::exchange(m_afterBookPainted, {})();
    }
}

void CVelReaderView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CVelReaderView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            OnPrevPage();
            break;
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            OnNextPage();
            break;
        case Qt::Key_PageUp:
            OnPrevPage();
            break;
        case Qt::Key_Up:
            scrollLines(-1);
            break;
        case Qt::Key_Down:
            scrollLines(1);
            break;
        default:
            QTextEdit::keyPressEvent(event);
            return;
    }
    event->accept();
}

void CVelReaderView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // The text's size, a step per notch (fine wheels add up to notches).
        m_nWheelZoom += event->angleDelta().y();
        for (; m_nWheelZoom >= 120; m_nWheelZoom -= 120) {
            OnFontLarger();
        }
        for (; m_nWheelZoom <= -120; m_nWheelZoom += 120) {
            OnFontSmaller();
        }
        event->accept();
        return;
    }
    // Turning the wheel down at the bottom of the shown text continues with
    // the next chapter; turning it up always just scrolls.
    if (book() && event->angleDelta().y() < 0) {
        if (atBottom()) {
            ShowJoined(true);
            event->accept();
            return;
        }
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + AutoScroller::kStepPixels);
    }
    QTextEdit::wheelEvent(event);
}

VisualLines CVelReaderView::lines() const {
    return VisualLines(*document());
}

int CVelReaderView::firstVisibleLine() const {
    return lines().lineAt(verticalScrollBar()->value());
}

void CVelReaderView::scrollToLine(int line) {
    const VisualLines all = lines();
    line = std::clamp(line, 0, std::max(all.count() - 1, 0));
    verticalScrollBar()->setValue(line == 0 ? 0 : qCeil(all.topOf(line)));
}

int CVelReaderView::linesPerPage() const {
    const qreal lineHeight = QFontMetricsF(document()->defaultFont()).lineSpacing();
    return std::max(1, static_cast<int>(viewport()->height() / lineHeight));
}

void CVelReaderView::OnEditFind() {
    if (const std::optional<QString> text = m_finder.ask()) {
        FindNext(*text);
    }
}

void CVelReaderView::OnEditRepeat() {
    if (m_finder.lastText().isEmpty()) {
        OnEditFind();
        return;
    }
    FindNext(m_finder.lastText());
}

void CVelReaderView::FindNext(const QString& text) {
    const ChapterTable& chapters = m_doc.chapters();
    if (!book() || chapters.isEmpty()) {
        m_finder.cancel();
        m_finder.remember(text);
        emit noticeRequested(QStringLiteral("找不到“%1”").arg(text));
        return;
    }
    // What is shown may be written otherwise in the book: look for the text
    // as the book's own script writes it, then as typed.
    QStringList forms;
    if (const QString written = m_script.toBookScript(text); !written.isEmpty()) {
        forms.append(written);
    }
    if (!forms.contains(text)) {
        forms.append(text);
    }
    m_finder.start(m_doc.text(), chapters.chapters().front().nStart,
                   chapters.chapters().back().nEnd, searchStart(), text, forms);
}

void CVelReaderView::cancelSearch() {
    m_finder.cancel();
}

qint32 CVelReaderView::searchStart() const {
    const QTextCursor cursor = textCursor();
    if (m_nMatchEnd >= 0 && cursor.anchor() == m_nMatchAnchor &&
        cursor.position() == m_nMatchPosition) {
        return m_nMatchEnd;
    }
    return m_map.byteOfChar(lines().startOf(firstVisibleLine()));
}

void CVelReaderView::showMatch(qint32 byte, qsizetype length) {
    const std::vector<ChapterRec>& chapters = m_doc.chapters().chapters();
    const auto after = std::upper_bound(chapters.begin(), chapters.end(), byte,
                                        [](qint32 b, const ChapterRec& c) { return b < c.nStart; });
    if (after == chapters.begin()) {
        return;
    }
    const ChapterRec& chapter = *(after - 1);
    const bool shown = m_map.hasRange() && byte >= m_map.pieces().first() &&
                       byte < m_map.pieces().end() && book()->nCurChapter == chapter.nIndex;
    if (!shown) {
        ShowChapter(chapter.nIndex);
    }
    {
        const MovingGuard placing(*this);
        if (byte < m_map.shownFirstByte() || byte >= m_map.shownEndByte()) {
            showPieces(m_map.pieces().pieceAt(byte));
        }
        const auto end = static_cast<qint32>(byte + length);
        QTextCursor selection(document());
        selection.setPosition(m_map.charOfByte(byte));
        selection.setPosition(m_map.charOfByte(end), QTextCursor::KeepAnchor);
        // Selecting scrolls the least it can, which may leave the top line
        // cut: the whole match in sight, below a line of what comes before it.
        const int value = verticalScrollBar()->value();
        setTextCursor(selection);
        verticalScrollBar()->setValue(value);
        bringIntoView(selection.anchor(), selection.position(), 1);
        m_nMatchEnd = end;
        m_nMatchAnchor = selection.anchor();
        m_nMatchPosition = selection.position();
    }
    UpdateProgress();
}

qint32 CVelReaderView::topByte() const {
    qint32 byte = m_map.byteOfChar(lines().startOf(firstVisibleLine()));
    // A CR LF shows as one break: the character after it starts past the LF.
    const QByteArray& text = m_doc.text().bytes();
    if (byte > 0 && byte < text.size() && text[byte] == '\n' && text[byte - 1] == '\r') {
        ++byte;
    }
    return byte;
}

QString CVelReaderView::lineText(qint32 byte, int maxChars) const {
    const QByteArray& text = m_doc.text().bytes();
    if (byte < 0 || byte >= text.size()) {
        return {};
    }
    // Enough bytes for the characters wanted in any encoding width.
    const QByteArrayView rest = QByteArrayView(text).sliced(byte);
    const QByteArrayView head =
        rest.first(std::min<qsizetype>(rest.size(), 4 * qsizetype(maxChars)));
    QString shown = velmora::platform::fromGb18030(
        velmora::platform::gb18030Prefix(head.toByteArray(), head.size()));
    qsizetype lineEnd = 0;
    while (lineEnd < shown.size() && shown[lineEnd] != u'\r' && shown[lineEnd] != u'\n') {
        ++lineEnd;
    }
    return shown.first(lineEnd).trimmed().left(maxChars);
}

void CVelReaderView::GoToByte(qint32 byte) {
    const std::vector<ChapterRec>& chapters = m_doc.chapters().chapters();
    const auto after = std::upper_bound(chapters.begin(), chapters.end(), byte,
                                        [](qint32 b, const ChapterRec& c) { return b < c.nStart; });
    if (!book() || chapters.empty()) {
        return;
    }
    // A byte before the first chapter (a leading line break) is shown with it.
    const ChapterRec& chapter = after == chapters.begin() ? chapters.front() : *(after - 1);
    {
        const MovingGuard placing(*this);
        ShowChapter(chapter.nIndex);
        if (byte < m_map.shownFirstByte() || byte >= m_map.shownEndByte()) {
            showPieces(m_map.pieces().pieceAt(byte));
        }
        scrollToLine(lines().lineOfPosition(m_map.charOfByte(byte)));
    }
    UpdateProgress();
}
