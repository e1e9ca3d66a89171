#pragma once

#include <QHash>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "velreader/rack/FileData.h"
#include "velreader/text/BookDocument.h"
#include "velreader/text/TextPieces.h"
#include "velreader/view/AutoScroller.h"
#include "velreader/view/BookFinder.h"
#include "velreader/view/ByteCharMap.h"
#include "velreader/view/ReadingProgress.h"
#include "velreader/view/ReadingStyle.h"
#include "velreader/view/ScriptDisplay.h"

class CViewTree;
class QAction;
class QMenu;
class QProgressDialog;
class VisualLines;

// The reading view: shows the open book one chapter at a time (alone, or
// joined to the chapter before it for continuous reading), pages through it,
// scrolls it automatically and keeps the reading position in the book's
// bookrack record, which stays owned by the bookrack.
//
// The view reports what the frame shows (book name, progress, tab caption,
// messages) through signals, and offers its commands as actions that the
// frame's toolbar shares.
class CVelReaderView final : public QTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CVelReaderView)

public:
    // Command ids of the reading commands; each action's objectName is "id" + id.
    static constexpr int ID_EDIT_COPY = 57634;
    static constexpr int ID_STOP_READING = 32786;
    static constexpr int ID_AUTO_SCROLL = 32774;
    static constexpr int ID_NEXT_PAGE = 32776;
    static constexpr int ID_PREV_PAGE = 32778;
    static constexpr int ID_PREV_CHAPTER = 32781;
    static constexpr int ID_NEXT_CHAPTER = 32782;
    static constexpr int ID_OPEN_TXT = 32772;
    static constexpr int ID_EDIT_FIND = 57636;     // Ctrl+F
    static constexpr int ID_EDIT_REPEAT = 57639;   // F3
    static constexpr int ID_FONT_LARGER = 32793;   // Ctrl+= (Ctrl++), Ctrl + wheel up
    static constexpr int ID_FONT_SMALLER = 32794;  // Ctrl+-, Ctrl + wheel down

    using FindPrompt = BookFinder::FindPrompt;
    // The chapter rule of the user's own a book is cut by; empty for the
    // built-in rule.
    using RuleLookup = std::function<QString(const FileData& record)>;
    // The OpenCC configuration a book is shown through; empty to show it as
    // written.
    using ConversionLookup = std::function<QString(const FileData& record)>;
    // The encoding chosen for a book; none to detect it.
    using EncodingLookup = std::function<EncodingChoice(const FileData& record)>;
    // How long a rule of the user's own may take when a book opens.
    static constexpr int kOpenRuleMs = 3000;

    // `tree` is the chapter pane's tree, kept in step with the open book; may
    // be null.
    explicit CVelReaderView(CViewTree* tree = nullptr, QWidget* parent = nullptr);
    ~CVelReaderView() override;

    // Opens the record's book and shows it where it was left. Returns false,
    // after telling the user why, when the file cannot be read; no book is
    // open then. Opening the book that is already open only brings it forward.
    bool OpenBook(FileData& record);
    // Stores the position in the record and closes the book.
    void CloseBook();
    // Closes the open book and opens it again, read in the encoding the
    // lookup gives now, where it was left. False (the user told why) when
    // it cannot be read again; no book is open then.
    bool ReopenBook();
    // Stores the chapter shown and its top line in the record together, so
    // that a bookrack written now brings back this very line; the book stays
    // open.
    void StorePosition();
    // Shows chapter `n` alone from its start.
    void ShowChapter(qint32 n);
    // Shows the current chapter (or, with `advance`, the next one) joined to
    // the chapter before it, its title two lines below the top.
    void ShowJoined(bool advance);
    // Works out the reading progress from the scroll position, stores it in
    // the record and reports it.
    void UpdateProgress();

    // The commands.
    void OnStopReading();
    void OnAutoScroll();
    void OnNextPage();
    void OnPrevPage();
    void OnPrevChapter();
    void OnNextChapter();
    // One step of automatic scrolling (the scroll timer's tick).
    void OnAutoScrollTimer();
    void StopAutoScroll();
    // Ctrl+F: asks for a text and selects its next occurrence.
    void OnEditFind();
    // F3: selects the next occurrence of the last text (asks when there is
    // none yet).
    void OnEditRepeat();
    // Looks for the next occurrence of `text` through the whole book: on
    // from the last match (or else from the top of the view) to the end of
    // the book, then from its start back to where it began. A match shows
    // its chapter with the match selected; none tells the user. A large book
    // is looked through a step at a time with a cancellable progress window.
    void FindNext(const QString& text);
    bool isSearching() const { return m_finder.isRunning(); }
    void cancelSearch();
    // Bytes looked through per step of the event loop.
    void setSearchStep(qsizetype bytes) { m_finder.setStep(bytes); }
    // The progress window of a running search, once it was made.
    QProgressDialog* searchProgressWindow() const { return m_finder.progressWindow(); }
    // Replaces the input dialog (tests answer without a modal loop); an empty
    // prompt restores the dialog.
    void setFindPrompt(FindPrompt prompt) { m_finder.setPrompt(std::move(prompt)); }

    // Shows the text in `style` at once; the line at the top stays at the
    // top. Reports a change through readingStyleChanged.
    void setReadingStyle(const ReadingStyle& style);
    const ReadingStyle& readingStyle() const { return m_style; }
    // One size step larger or smaller, within the style's bounds.
    void OnFontLarger();
    void OnFontSmaller();

    bool isOpen() const { return m_bOpen != 0; }
    FileData* book() const { return m_doc.record(); }
    const BookDocument& bookDocument() const { return m_doc; }
    bool isAutoScrolling() const { return m_scroller.isRunning(); }
    const QTimer& scrollTimer() const { return m_scroller.timer(); }
    // Pixels per second of automatic scrolling (the style's).
    int scrollSpeed() const { return m_scroller.speed(); }

    // The action of a command id above, or null.
    QAction* action(int commandId) const { return m_actions.value(commandId); }
    // The context menu with the reading commands (the caller owns it).
    QMenu* createContextMenu(QWidget* parent);

    // Lines as laid out now, counted from 0 at the top of the shown text.
    int firstVisibleLine() const;
    // The reading position that brings the line at the top back (stored in
    // the record when the book closes). A range shown whole counts its lines
    // from its start. A longer range is shown a few pieces at a time, and
    // counting its lines from the start would mean laying all of it out: its
    // position is the offset of the top line's piece from the range's start,
    // plus the line's number within that piece (a piece never has more lines
    // than bytes, so the sum still falls inside the piece).
    int readingLine() const;
    // Brings back the top line of a reading position.
    void restoreReadingLine(int line);
    // The sizes that decide when and how a long range is shown in pieces.
    void setPieceSizes(qsizetype wholeBytes, qsizetype pieceBytes);
    // Scrolls so that line `line` is the first visible one (as far as the
    // text allows).
    void scrollToLine(int line);
    void scrollLines(int count) { scrollToLine(firstVisibleLine() + count); }
    // Lines that fit in the view.
    int linesPerPage() const;
    // The book's byte that starts the line at the top of the view.
    qint32 topByte() const;
    // Up to `maxChars` characters of the book's text from `byte` to the end
    // of its line, as the book writes them (displayed() shows them).
    QString lineText(qint32 byte, int maxChars) const;
    // Shows every book opened from now on through its conversion.
    void setConversionLookup(ConversionLookup lookup) { m_conversionLookup = std::move(lookup); }
    // Shows the open book through the OpenCC configuration `config` (empty:
    // as written); the line at the top stays there. False when the
    // configuration cannot be opened (the book stays as it was shown).
    bool setConversion(const QString& config);
    // The configuration the open book is shown through; empty when none.
    QString conversion() const;
    // `text` as the open book shows it.
    QString displayed(const QString& text) const;

    // Reads every book opened from now on in the encoding chosen for it.
    void setEncodingLookup(EncodingLookup lookup) { m_encodingLookup = std::move(lookup); }

    // Cuts the open book by `rule` at every open from now on (see RuleLookup).
    void setRuleLookup(RuleLookup lookup) { m_ruleLookup = std::move(lookup); }
    // Replaces the open book's chapters; the line at the top stays there.
    void ApplyChapters(ChapterTable chapters);
    // Shows the chapter that holds the book's byte `byte` alone, with the
    // line that holds it at the top.
    void GoToByte(qint32 byte);

    // Marks the book's bytes [first, end) as being read aloud: shows the
    // chapter that holds them (on into the next chapter) and keeps them in
    // view.
    void ShowSpoken(qint32 first, qint32 end);
    void clearSpoken();
    // The marked bytes' characters in the laid-out text, for tests; empty
    // when nothing is marked.
    QString spokenText() const;

    // Converts the chapter tree's remaining titles now.
    void finishTreeTitles();

    // Runs `hook` once, right after the viewport next paints with a book
    // open: start-up measurements learn when the first page was drawn.
    void callAfterBookPainted(std::function<void()> hook) { m_afterBookPainted = std::move(hook); }

signals:
    void bookNameChanged(const QString& name);
    // A book was opened or closed.
    void bookChanged();
    void progressChanged(const QString& text, int percent);
    // The reading tab's caption.
    void captionChanged(const QString& caption);
    // The reading tab should come to the front.
    void activateRequested();
    // "停止阅读": the bookrack tab should come to the front.
    void readingStopped();
    // A message for the user (an OK box), sent once the command that raised
    // it has finished (an opening included), so the box may run any loop.
    void noticeRequested(const QString& text);
    void autoScrollChanged(bool running);
    // The open book is shown in another script.
    void conversionChanged();
    void readingStyleChanged(const ReadingStyle& style);
    // A search's share of the book looked through, in per cent.
    void searchProgress(int percent);
    void searchFinished(bool found);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* addCommand(int commandId, const QString& text, void (CVelReaderView::*slot)());
    void setAutoScroll(bool running);
    class MovingGuard;

    // At the bottom of the shown range (not only of the pieces laid out).
    bool atBottom() const;
    // Shows the book's bytes [first, chapter.nEnd) with the chapter's title
    // formatted: whole, or when long the pieces around the one that holds
    // byte `topByte`.
    void showRange(const ChapterRec& chapter, qint32 first, qint32 topByte);
    // Lays out the pieces around `piece` in place of the shown ones.
    void showPieces(int piece);
    // Moves the laid-out pieces along when the top line nears their edge,
    // keeping the line at the top where it is.
    void followScroll();
    // Shows the pieces around `piece` with its line `line` at the top,
    // `offset` pixels scrolled into it.
    void showPieceLine(int piece, int line, int offset);
    // The laid-out piece that holds line `line` of the shown text.
    int pieceOfLine(const VisualLines& all, int line) const;
    int firstLineOfPiece(const VisualLines& all, int piece) const;
    // Gives the shown text the style's line spacing and its title the title
    // format.
    void formatShownText();
    void applyStyleColours();
    // The style's margin beside the text, left and right.
    void applySideMargins();
    // Scrolls the characters [firstChar, endChar) of the laid-out text into
    // view, `contextLines` below the top, unless all of them show whole.
    void bringIntoView(int firstChar, int endChar, int contextLines);
    // Shows the chapter that holds the book's bytes [byte, byte + length)
    // with them selected.
    void showMatch(qint32 byte, qsizetype length);
    // Where a search starts: after the last match while it is still
    // selected, else the line at the top of the view.
    qint32 searchStart() const;
    void selectChapterItem(const ChapterRec& chapter);
    // Marks the spoken sentence in the laid-out text, if it is there.
    void applySpoken();
    void clampCurrentChapter();
    // Cuts the just opened book by its rule of the user's own, if any, and
    // returns what the user should be told about it (empty: nothing).
    QString applyOwnRule(const FileData& record);
    VisualLines lines() const;

    BookDocument m_doc;
    QPointer<CViewTree> m_pTree;
    int m_bOpen = 0;
    ChapterShare m_shown;    // share of the book the laid-out text covers
    int m_nTitleStart = -1;  // first character of the chapter's title; -1 when not laid out
    int m_nTitleLength = 0;  // its characters

    // The shown range in pieces, and where the pieces laid out now stand
    // in the laid-out text.
    ByteCharMap m_map;
    qint32 m_nTitleByte = 0;  // the title's first byte and length
    qsizetype m_nTitleBytes = 0;
    int m_nMoving = 0;  // while > 0, scrolling does not move the pieces along
    qsizetype m_nWholeBytes = TextPieces::kWholeBytes;
    qsizetype m_nPieceBytes = TextPieces::kPieceBytes;

    ReadingStyle m_style;
    int m_nWheelZoom = 0;          // wheel turn with Ctrl held, not yet a whole step
    const int m_nLineSpacing = 3;  // title offset, in twips

    AutoScroller m_scroller{this};
    BookFinder m_finder{this};
    // The last match: its end in the book, and the selection showing it.
    qint32 m_nMatchEnd = -1;
    int m_nMatchAnchor = -1;
    int m_nMatchPosition = -1;
    QHash<int, QAction*> m_actions;
    std::function<void()> m_afterBookPainted;
    RuleLookup m_ruleLookup;
    ConversionLookup m_conversionLookup;
    EncodingLookup m_encodingLookup;
    ScriptDisplay m_script{this};
    // The bytes being read aloud; first < 0 when none.
    qint32 m_nSpokenFirst = -1;
    qint32 m_nSpokenEnd = -1;
};
