/*
 * Drives a shown CVelReaderView through its calls, menu actions, keys, wheel and clicks, and
 * compares the shown text, the scroll bar, the emitted signals and the book record with what is
 * expected. A test writes a generated book to a temporary directory, opens it through the record
 * it gets back, acts on the view and then reads the same record, because the view updates it in
 * place. Positions are compared as visual lines or, where a long text is loaded in pieces, as
 * paragraph numbers. A derived fixture lowers the piece sizes before a book is opened, so that
 * small files already take the piecewise path.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidgetItem>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "support/Wait.h"
#include "text/TestBooks.h"
#include "velreader/view/CVelReaderView.h"
#include "velreader/view/CViewTree.h"
#include "velreader/view/VisualLines.h"

namespace {

using velmora::test::bodyLine;
using velmora::test::bookBytes;
using velmora::test::titleOf;

// Gives a test its own directory, chapter tree and visible view of fixed size. The members depend
// on one another, so their declaration order matters: C++ destroys them in reverse, the view first
// and the directory last.
class ReadingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_view = std::make_unique<CVelReaderView>(&m_tree);
        m_view->resize(600, 400);
        m_view->show();
        // Layout, painting and mouse positions depend on a real window, so wait until it is
        // exposed. A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // The view keeps a pointer to the open book's record and stores the
    // position into it when it closes, also when it is destroyed after the
    // test body: records live as long as the fixture.
    FileData& keep(const FileData& record) { return m_books.emplace_back(record); }

    // Writes the bytes under the given name and returns a stored record for that path. Opening for
    // writing truncates, so a second call with the same name replaces the file that earlier
    // records point to; tests that loop over books close the view's book first.
    FileData& writeBook(const QByteArray& bytes,
                        const QString& fileName = QStringLiteral("小说.txt")) {
        const QString path = m_dir.filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return keep(FileData::forImport(path));
    }

    // Makes a fresh view on the same tree, as after a restart.
    void recreateView() {
        // The new view is built before the assignment destroys the old one, so for a moment both
        // exist on the same tree. The tests close the book beforehand, so the position is already
        // stored when the old view goes.
        m_view = std::make_unique<CVelReaderView>(&m_tree);
        m_view->resize(600, 400);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    QScrollBar* bar() const { return m_view->verticalScrollBar(); }

    // Paragraph texts that are shown whole in the view now.
    QStringList visibleParagraphs() const {
        QStringList shown;
        QTextDocument* doc = m_view->document();
        // The scroll bar counts document pixels, so its value is the document height at the view's
        // top edge and can be compared directly with the block rectangles.
        const int top = bar()->value();
        const int bottom = top + m_view->viewport()->height();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QRectF rect = doc->documentLayout()->blockBoundingRect(block);
            // A paragraph cut by either edge is left out. With the view showing 100 to 500, a
            // block from 490 to 510 does not count, so a paging test sees it only if some later
            // page shows it whole.
            if (rect.top() >= top && rect.bottom() <= bottom) {
                shown.append(block.text());
            }
        }
        return shown;
    }

    // Makes the view a little taller until a line is cut by its bottom edge;
    // returns that line, or -1.
    int heightCuttingALine() {
        for (int height = 300; height < 360; ++height) {
            m_view->resize(600, height);
            const VisualLines all(*m_view->document());
            const int bottom = bar()->value() + m_view->viewport()->height();
            const int cut = all.lastLineEndingBy(bottom) + 1;
            // If the lines fit exactly, the next line starts at the bottom edge and is not cut, so
            // a taller view is tried. The count check covers a text that ends above the edge.
            if (cut < all.count() && all.topOf(cut) < bottom) {
                return cut;
            }
        }
        return -1;
    }

    // Removes the written books when it is destroyed, which is after the view and the records are
    // gone.
    QTemporaryDir m_dir;
    // A deque rather than a vector, because adding at its end leaves references to earlier records
    // valid, and tests and view hold on to those.
    std::deque<FileData> m_books;  // before the view: destroyed after it
    // Handed to the views by address, so it has to outlive them.
    CViewTree m_tree;
    std::unique_ptr<CVelReaderView> m_view;
};

TEST_F(ReadingViewTest, OpenShowsTheCurrentChapterWithItsTitleFormattedAndFillsTheTree) {
    FileData& book = writeBook(bookBytes(3, 40));
    // The spies are connected before the book is opened, since the signals checked below are
    // emitted during OpenBook.
    QSignalSpy captions(m_view.get(), &CVelReaderView::captionChanged);
    QSignalSpy names(m_view.get(), &CVelReaderView::bookNameChanged);
    QSignalSpy progress(m_view.get(), &CVelReaderView::progressChanged);

    ASSERT_TRUE(m_view->OpenBook(book));

    EXPECT_TRUE(m_view->isOpen());
    EXPECT_EQ(book.nChapterCount, 3);
    EXPECT_EQ(book.nCurChapter, 1);
    const QString text = m_view->toPlainText();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("\n") + titleOf(1) + QStringLiteral("\n") + bodyLine(1, 1)));
    EXPECT_FALSE(text.contains(titleOf(2)));

    // The title alone is black; the body keeps the view's colours.
    QTextCursor cursor(m_view->document());
    // A cursor reports the format of the character before it. Position 0 is the empty first
    // paragraph and the title starts at 1, so position 2 reads the title's first character.
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::black));
    EXPECT_TRUE(cursor.charFormat().font().bold());
    EXPECT_EQ(cursor.charFormat().font().families().first(), QStringLiteral("LiSu"));
    cursor.setPosition(text.indexOf(bodyLine(1, 1)) + 1);
    // Without a brush of its own the text is drawn in the palette's text colour, which is what the
    // next check looks at.
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(m_view->palette().color(QPalette::Text), QColor(0, 128, 192));
    EXPECT_EQ(m_view->palette().color(QPalette::Base), QColor(239, 250, 254));

    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.last().at(0).toString(), titleOf(1));
    EXPECT_EQ(names.last().at(0).toString(), QStringLiteral("小说"));
    // The signal carries the stored fraction as a percentage with two decimals, for example 0.275
    // as 27.50%.
    EXPECT_EQ(progress.last().at(0).toString(),
              QString::asprintf("%.2f%%", 100.0 * book.fProgress));

    ASSERT_EQ(m_tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = m_tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("小说"));
    EXPECT_TRUE(root->font(0).bold());
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(2)->text(0), titleOf(3));
    // Chapters count from 1 and tree children from 0, so chapter 1 is child 0.
    EXPECT_EQ(m_tree.currentItem(), root->child(0));
}

// Every display formats the current chapter's title alone as a title, wherever
// the cursor was before; the rest keeps the body format (the view's colours,
// the body face).
TEST_F(ReadingViewTest, EveryDisplayKeepsTheBodyFormatWhateverTheCursorTouched) {
    // Walks each text fragment of the document, because one paragraph can hold several formats. In
    // a joined display a title of the earlier chapter counts as body text here, since only the
    // given chapter's title may look like one.
    const auto expectFormats = [this](int chapter, const char* step) {
        int titles = 0;
        QStringList wrong;  // paragraphs with a fragment in the wrong format
        for (QTextBlock block = m_view->document()->begin(); block.isValid();
             block = block.next()) {
            const bool title = block.text() == titleOf(chapter);
            titles += title ? 1 : 0;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                const bool asTitle = format.foreground().color() == QColor(Qt::black) &&
                                     format.font().families().value(0) == QStringLiteral("LiSu");
                const bool asBody = !format.hasProperty(QTextFormat::ForegroundBrush) &&
                                    !format.hasProperty(QTextFormat::FontFamilies);
                // The title needs both the black brush and the title face, while the body must
                // carry neither property at all. One wrong fragment is enough to report the
                // paragraph, hence the break.
                if (title ? !asTitle : !asBody) {
                    wrong.append(block.text());
                    break;
                }
            }
        }
        // Guards against an empty pass: without this count, a document that lacks the title would
        // meet the body checks alone.
        EXPECT_EQ(titles, 1) << step;
        EXPECT_TRUE(wrong.isEmpty()) << step << ": " << wrong.size() << " paragraphs, first "
                                     << wrong.value(0).toStdString();
    };
    // A click on the title line leaves the cursor in the title's format.
    const auto clickTitle = [this](int chapter) {
        const int at = m_view->toPlainText().indexOf(titleOf(chapter));
        ASSERT_GE(at, 0);
        QTextCursor cursor(m_view->document());
        // Two characters into the title, so that the click lands inside its text and not at the
        // paragraph's edge.
        cursor.setPosition(at + 2);
        const QPoint point = m_view->cursorRect(cursor).center();
        // A title scrolled out of view would send the click to a point outside the viewport, and
        // the steps that follow would then test nothing.
        ASSERT_TRUE(m_view->viewport()->rect().contains(point));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, point);
        ASSERT_EQ(m_view->textCursor().block().text(), titleOf(chapter));
    };

    // Both line endings run through the same steps, so a carriage return that upset the search for
    // titles or the formatting would show up in the second pass.
    for (const QString& eol : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        SCOPED_TRACE(eol == QStringLiteral("\n") ? "LF" : "CR LF");
        FileData& book = writeBook(bookBytes(4, 30, eol));
        ASSERT_TRUE(m_view->OpenBook(book));
        ASSERT_EQ(book.nChapterCount, 4);
        expectFormats(1, "open");

        m_view->OnNextChapter();
        expectFormats(2, "next chapter");
        clickTitle(2);
        m_view->OnNextChapter();
        expectFormats(3, "next chapter after a click");
        clickTitle(3);
        m_view->OnPrevChapter();
        expectFormats(2, "previous chapter");
        clickTitle(2);
        // Joins the following chapter to the one shown, so the current chapter goes from 2 to 3.
        m_view->ShowJoined(true);
        expectFormats(3, "joined");
        clickTitle(3);
        m_view->CloseBook();
        ASSERT_TRUE(m_view->OpenBook(book));
        // The joined state survives closing, so this reopening builds the display from the record
        // and not from a chapter command.
        ASSERT_EQ(book.bJoined, 1);
        expectFormats(3, "restored");
        // The next pass writes its book to the same path, so the file must not be in use by an
        // open book.
        m_view->CloseBook();
    }
}

TEST_F(ReadingViewTest, NextPageWalksEveryLineAndJoinsTheNextChapterAtTheEnd) {
    FileData& book = writeBook(bookBytes(3, 60));
    ASSERT_TRUE(m_view->OpenBook(book));

    std::set<QString> seen;
    // The limit of 100 turns makes paging that stops advancing fail at the assertion below instead
    // of looping for good.
    for (int turn = 0; turn < 100 && book.nCurChapter < 3; ++turn) {
        for (const QString& line : visibleParagraphs()) {
            seen.insert(line);
        }
        const int before = bar()->value();
        m_view->OnNextPage();
        // Scroll values can be compared only within chapter 1. Once a chapter is joined the
        // document is a different one and its values start afresh.
        if (book.nCurChapter == 1) {
            EXPECT_GT(bar()->value(), before);
            EXPECT_EQ(book.bJoined, 0);
        }
    }
    ASSERT_EQ(book.nCurChapter, 3);
    EXPECT_EQ(book.bJoined, 1);
    // The join shows the end of the chapter before together with the new one.
    EXPECT_TRUE(m_view->toPlainText().contains(bodyLine(2, 60)));
    EXPECT_TRUE(m_view->toPlainText().contains(titleOf(3)));
    EXPECT_FALSE(m_view->toPlainText().contains(titleOf(1)));
    // The loop ends on reaching chapter 3 before that page was collected, and it may be the one
    // that shows chapter 2's last lines whole.
    for (const QString& line : visibleParagraphs()) {
        seen.insert(line);
    }
    // Chapter 3 is left out, since the walk stops as soon as it is joined.
    for (int c = 1; c <= 2; ++c) {
        EXPECT_TRUE(seen.count(titleOf(c))) << c;
        for (int l = 1; l <= 60; ++l) {
            EXPECT_TRUE(seen.count(bodyLine(c, l))) << "never shown: " << c << "-" << l;
        }
    }
}

TEST_F(ReadingViewTest, JoinedChapterShowsItsTitleTwoLinesBelowTheTop) {
    FileData& book = writeBook(bookBytes(3, 60));
    ASSERT_TRUE(m_view->OpenBook(book));
    m_view->ShowJoined(true);
    EXPECT_EQ(book.nCurChapter, 2);
    EXPECT_EQ(book.bJoined, 1);
    const QStringList shown = visibleParagraphs();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.at(0), bodyLine(1, 59));
    EXPECT_EQ(shown.at(1), bodyLine(1, 60));
    EXPECT_EQ(shown.at(2), titleOf(2));
}

TEST_F(ReadingViewTest, AutomaticScrollingRunsToTheEndOfTheBookAndStops) {
    FileData& book = writeBook(bookBytes(3, 30));
    ASSERT_TRUE(m_view->OpenBook(book));
    QAction* command = m_view->action(CVelReaderView::ID_AUTO_SCROLL);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("开始滚动"));

    command->trigger();
    EXPECT_TRUE(m_view->isAutoScrolling());
    EXPECT_TRUE(m_view->scrollTimer().isActive());
    EXPECT_EQ(m_view->scrollTimer().interval(), 100);
    EXPECT_EQ(command->text(), QStringLiteral("停止滚动"));

    int ticks = 0;
    // Ticks are called directly and the event loop does not run, so the timer adds none of its
    // own. At 100 ms a tick the limit of 100000 would otherwise stand for nearly three hours; here
    // it only ends a loop that never stops.
    while (m_view->isAutoScrolling() && ticks < 100000) {
        m_view->OnAutoScrollTimer();
        ++ticks;
    }
    EXPECT_FALSE(m_view->isAutoScrolling());
    EXPECT_FALSE(m_view->scrollTimer().isActive());
    // The command's text has to turn back also when scrolling ends by itself, without the command
    // being triggered.
    EXPECT_EQ(command->text(), QStringLiteral("开始滚动"));
    // Scrolling passes the chapter ends on its own, so it ends in the last of the three chapters
    // and not at the end of the first.
    EXPECT_EQ(book.nCurChapter, 3);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_FLOAT_EQ(book.fProgress, 1.0f);

    // The command toggles back and forth.
    command->trigger();
    command->trigger();
    EXPECT_FALSE(m_view->isAutoScrolling());
}

TEST_F(ReadingViewTest, StopReadingStoresThePositionAndReopeningRestoresIt) {
    FileData& book = writeBook(bookBytes(4, 80));
    ASSERT_TRUE(m_view->OpenBook(book));
    m_view->ShowChapter(2);
    m_view->ShowJoined(true);
    m_view->scrollLines(7);
    // Taken before closing, because closing empties the view and these values are what the
    // reopened book is measured against.
    const int firstLine = m_view->firstVisibleLine();
    const QStringList shown = visibleParagraphs();
    QSignalSpy stopped(m_view.get(), &CVelReaderView::readingStopped);
    QSignalSpy progress(m_view.get(), &CVelReaderView::progressChanged);

    m_view->action(CVelReaderView::ID_STOP_READING)->trigger();

    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(m_view->isOpen());
    EXPECT_TRUE(m_view->toPlainText().isEmpty());
    EXPECT_EQ(m_tree.topLevelItemCount(), 0);
    // The closed state is announced as a fixed text with one decimal, unlike the two decimals used
    // while a book is open.
    EXPECT_EQ(progress.last().at(0).toString(), QStringLiteral("0.0%"));
    EXPECT_EQ(book.nCurChapter, 3);
    EXPECT_EQ(book.bJoined, 1);
    EXPECT_EQ(book.nFirstLine, firstLine);
    // With four chapters of equal line count, chapters 2 and 3 cover about 0.25 to 0.75 of the
    // book. That is the joined range, so the stored fraction must lie within it and be measured
    // against the whole book.
    EXPECT_GT(book.fProgress, 0.25f);
    EXPECT_LT(book.fProgress, 0.75f);

    // A new view knows nothing of the old one's scrolling, so whatever comes back must have come
    // from the record.
    recreateView();
    ASSERT_TRUE(m_view->OpenBook(book));
    EXPECT_EQ(book.nCurChapter, 3);
    EXPECT_EQ(book.bJoined, 1);
    EXPECT_EQ(m_view->firstVisibleLine(), firstLine);
    EXPECT_EQ(visibleParagraphs(), shown);
}

// The start-up figure is the moment the first page of a book is drawn: no
// paint before the book is open counts, and the hook runs only once.
TEST_F(ReadingViewTest, PaintHookRunsOnceAfterTheFirstPaintWithABookOpen) {
    int calls = 0;
    m_view->callAfterBookPainted([&calls] { ++calls; });
    // repaint() paints before it returns, so the count checked next already includes this paint.
    m_view->viewport()->repaint();
    EXPECT_EQ(calls, 0);
    FileData& book = writeBook(bookBytes(2, 80));
    ASSERT_TRUE(m_view->OpenBook(book));
    // The paint after opening is left to the event loop, so it has to be waited for.
    ASSERT_TRUE(velmora::test::waitUntil([&calls] { return calls > 0; }, 2000));
    // Scrolling and repainting cause more paints with the book open; the count must stay at one.
    m_view->scrollLines(12);
    m_view->viewport()->repaint();
    EXPECT_EQ(calls, 1);
}

TEST_F(ReadingViewTest, ReopeningTheOpenBookKeepsItsPosition) {
    FileData& book = writeBook(bookBytes(2, 80));
    ASSERT_TRUE(m_view->OpenBook(book));
    m_view->scrollLines(12);
    const int value = bar()->value();
    QSignalSpy activate(m_view.get(), &CVelReaderView::activateRequested);
    // A copy at another address stands for the same file. The view has to recognise the book by
    // what the record says and not by its pointer.
    FileData& sameFile = keep(book);
    EXPECT_TRUE(m_view->OpenBook(sameFile));
    EXPECT_EQ(activate.count(), 1);
    EXPECT_EQ(bar()->value(), value);
    // The view stays with the first record and does not switch to the copy, so later positions are
    // still written to the first.
    EXPECT_EQ(m_view->book(), &book);
}

TEST_F(ReadingViewTest, ChapterCommandsStayWithinTheBook) {
    FileData& book = writeBook(bookBytes(3, 10));
    ASSERT_TRUE(m_view->OpenBook(book));
    QSignalSpy notices(m_view.get(), &CVelReaderView::noticeRequested);

    // Scrolls away from the top first; otherwise the return to the top by the next command could
    // not be seen.
    m_view->scrollLines(3);
    m_view->action(CVelReaderView::ID_PREV_CHAPTER)->trigger();
    EXPECT_EQ(book.nCurChapter, 1);
    EXPECT_EQ(bar()->value(), 0);

    m_view->action(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    m_view->action(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    EXPECT_EQ(book.nCurChapter, 3);
    // Covers the previous-chapter command at chapter 1 as well: it goes to the top without a
    // notice, whereas going on past the last chapter gives one.
    EXPECT_TRUE(notices.isEmpty());
    const QString text = m_view->toPlainText();
    m_view->action(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().at(0).toString(), QStringLiteral("已经最后一章"));
    EXPECT_EQ(book.nCurChapter, 3);
    EXPECT_EQ(m_view->toPlainText(), text);

    // A double click in the chapter pane shows that chapter.
    QTreeWidgetItem* second = m_tree.FindChapterItem(2);
    ASSERT_NE(second, nullptr);
    // Emitting the tree's signal stands in for the mouse. The view reacts before the call returns,
    // so the record can be checked at once.
    emit m_tree.itemDoubleClicked(second, 0);
    EXPECT_EQ(book.nCurChapter, 2);
    // A chapter chosen in the tree is shown alone, not joined to the one before.
    EXPECT_EQ(book.bJoined, 0);
    EXPECT_TRUE(m_view->toPlainText().contains(titleOf(2)));
}

TEST_F(ReadingViewTest, ArrowKeysPageAndScrollWithoutChangingTheChapter) {
    FileData& book = writeBook(bookBytes(2, 200));
    ASSERT_TRUE(m_view->OpenBook(book));
    m_view->setFocus();

    QTest::keyClick(m_view.get(), Qt::Key_Down);
    EXPECT_EQ(m_view->firstVisibleLine(), 1);
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    const int paged = m_view->firstVisibleLine();
    EXPECT_GE(paged, m_view->linesPerPage() - 2);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    // Up moves by one line where Left moves by a page, so the position before paging need not come
    // back exactly.
    EXPECT_EQ(m_view->firstVisibleLine(), paged - 1);
    QTest::keyClick(m_view.get(), Qt::Key_Left);
    EXPECT_LT(m_view->firstVisibleLine(), paged - 1);
    EXPECT_EQ(book.nCurChapter, 1);
    EXPECT_EQ(book.bJoined, 0);
}

TEST_F(ReadingViewTest, CtrlFFindsFromTheCursorAndF3RepeatsWrappingAround) {
    FileData& book = writeBook(bookBytes(1, 3));
    ASSERT_TRUE(m_view->OpenBook(book));
    m_view->activateWindow();
    // Key focus and shortcuts depend on the window being active, so the keys below wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    m_view->setFocus();
    QStringList offered;  // what the prompt offered each time
    QString answer = QStringLiteral("正文1-");
    // Replaces the prompt, so no dialog waits for input. Both variables are captured by reference,
    // so changing the answer later changes the reply to the next Ctrl+F.
    m_view->setFindPrompt([&](QWidget*, const QString& last) -> std::optional<QString> {
        offered.append(last);
        return answer;
    });
    const auto selectedLine = [this] { return m_view->textCursor().block().text(); };

    QTest::keyClick(m_view.get(), Qt::Key_F, Qt::ControlModifier);
    // The first prompt has no earlier search to offer: a list with one empty string, not an empty
    // list.
    EXPECT_EQ(offered, QStringList{QString()});
    EXPECT_EQ(m_view->textCursor().selectedText(), answer);
    EXPECT_EQ(selectedLine(), bodyLine(1, 1));
    QTest::keyClick(m_view.get(), Qt::Key_F3);
    EXPECT_EQ(selectedLine(), bodyLine(1, 2));
    QTest::keyClick(m_view.get(), Qt::Key_F3);
    EXPECT_EQ(selectedLine(), bodyLine(1, 3));
    QTest::keyClick(m_view.get(), Qt::Key_F3);
    EXPECT_EQ(selectedLine(), bodyLine(1, 1));  // on again from the top
    // F3 repeats the last search without asking, so the prompt has been called once after four
    // finds.
    EXPECT_EQ(offered.size(), 1);

    // A missing text is reported and leaves the selection alone; cancelling
    // the prompt does nothing.
    QSignalSpy notices(m_view.get(), &CVelReaderView::noticeRequested);
    answer = QStringLiteral("没有这句");
    QTest::keyClick(m_view.get(), Qt::Key_F, Qt::ControlModifier);
    // The prompt offers the last text searched for, which is also what F3 would repeat.
    EXPECT_EQ(offered.last(), QStringLiteral("正文1-"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().first().toString(), QStringLiteral("找不到“没有这句”"));
    EXPECT_EQ(selectedLine(), bodyLine(1, 1));
    // An empty optional stands for a cancelled prompt, which differs from confirming an empty
    // text.
    m_view->setFindPrompt([](QWidget*, const QString&) { return std::optional<QString>(); });
    QTest::keyClick(m_view.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(selectedLine(), bodyLine(1, 1));

    // Select all and copy work in the read-only text as well.
    QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(bodyLine(1, 3)));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(titleOf(1)));
    EXPECT_TRUE(m_view->isReadOnly());
}

// A page shows whole lines only: the line cut by the bottom edge is left
// blank, to be shown whole at the top of the next page, which keeps the
// page's last whole line in sight above it. The text keeps a margin of at
// least a character's width on both sides.
TEST_F(ReadingViewTest, PagesShowWholeLinesBetweenMarginsAndTurnKeepingALineInSight) {
    FileData& book = writeBook(bookBytes(1, 200));
    ASSERT_TRUE(m_view->OpenBook(book));
    const int cut = heightCuttingALine();
    ASSERT_GE(cut, 0);
    const VisualLines all(*m_view->document());
    // Turns the document height into a viewport row. Rounding up gives a shared pixel row to the
    // line above: a top at 280.4 with the bar at 0 makes 281, so row 280 is not required to be
    // blank.
    const int cutTop = qCeil(all.topOf(cut)) - bar()->value();

    const QImage shot = m_view->viewport()->grab().toImage();
    const QRgb background = m_view->readingStyle().colours().background.rgb();
    // Counts the pixels that differ from the page background. The mask drops the alpha byte, and
    // the inclusive bounds match QRect, whose bottom() and right() are the last row and column
    // inside.
    const auto inkIn = [&](QRect area) {
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                ink += (shot.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
            }
        }
        return ink;
    };
    // Shows that the pixel count finds text at all; without it the zero checks below would pass on
    // a blank picture.
    EXPECT_GT(inkIn(QRect(0, 0, shot.width(), cutTop)), 0);
    EXPECT_EQ(inkIn(QRect(0, cutTop, shot.width(), shot.height() - cutTop)), 0);
    // The width of a full-width character in the body font, rounded up to whole pixels, is the
    // least margin allowed on either side.
    const int character =
        qCeil(QFontMetricsF(m_view->readingStyle().bodyFont()).horizontalAdvance(QChar(0x4E2D)));
    EXPECT_EQ(inkIn(QRect(0, 0, character, shot.height())), 0);
    EXPECT_EQ(inkIn(QRect(shot.width() - character, 0, character, shot.height())), 0);

    // Page Down, the arrow and the command turn alike; Page Up goes back.
    m_view->setFocus();
    QTest::keyClick(m_view.get(), Qt::Key_PageDown);
    EXPECT_EQ(m_view->firstVisibleLine(), cut - 1);
    EXPECT_EQ(bar()->value(), qCeil(all.topOf(cut - 1)));
    QTest::keyClick(m_view.get(), Qt::Key_PageUp);
    EXPECT_EQ(m_view->firstVisibleLine(), 0);

    // A wider margin is the style's.
    ReadingStyle wide = m_view->readingStyle();
    wide.sideMargin = 4;
    m_view->setReadingStyle(wide);
    EXPECT_EQ(m_view->document()->rootFrame()->frameFormat().leftMargin(), wide.sideMarginPixels());
    // The character width was rounded up, so four of them can exceed the true margin by just under
    // 4 pixels. An advance of 22.1 gives 23, and 4 * 23 - 4 = 88 stays below the true 88.4.
    EXPECT_GE(wide.sideMarginPixels(), 4 * character - 4);
}

// A match on the line cut at the bottom is brought into view whole, with a
// line of what comes before it above it.
TEST_F(ReadingViewTest, AMatchOnTheLineCutAtTheBottomIsBroughtWholeIntoView) {
    FileData& book = writeBook(bookBytes(1, 200));
    ASSERT_TRUE(m_view->OpenBook(book));
    m_view->scrollLines(30);
    const int cut = heightCuttingALine();
    // Shows that the scrolling took effect, so the cut line lies further down than the lines
    // scrolled past.
    ASSERT_GT(cut, 30);
    const QString target =
        m_view->document()->findBlock(VisualLines(*m_view->document()).startOf(cut)).text();
    // The target must be a body line. An empty paragraph or a title would not test the search for
    // a match at the bottom edge.
    ASSERT_TRUE(target.startsWith(QStringLiteral("正文1-")));

    m_view->FindNext(target);

    const VisualLines all(*m_view->document());
    const int matchLine = all.lineOfPosition(m_view->textCursor().selectionStart());
    EXPECT_EQ(m_view->textCursor().selectedText(), target);
    // The match counts as hidden although its upper part lies within the view, so the view scrolls
    // until one line of context stands above it.
    EXPECT_EQ(m_view->firstVisibleLine(), matchLine - 1);
    EXPECT_EQ(bar()->value(), qCeil(all.topOf(matchLine - 1)));
}

TEST_F(ReadingViewTest, WheelDownAtTheBottomJoinsTheNextChapter) {
    FileData& book = writeBook(bookBytes(2, 60));
    ASSERT_TRUE(m_view->OpenBook(book));
    bar()->setValue(bar()->maximum());
    const QPoint centre = m_view->viewport()->rect().center();
    // Sends one wheel event straight to the viewport, handled before the call returns. A notch is
    // 120, positive for up and negative for down.
    auto wheel = [&](int delta) {
        QWheelEvent event(centre, m_view->viewport()->mapToGlobal(centre), {}, {0, delta},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view->viewport(), &event);
    };
    wheel(120);  // up: only scrolls
    EXPECT_EQ(book.nCurChapter, 1);
    // The notch up has moved the view off the bottom, and the joining tested here is for a wheel
    // turn down at the very end.
    bar()->setValue(bar()->maximum());
    wheel(-120);
    EXPECT_EQ(book.nCurChapter, 2);
    EXPECT_EQ(book.bJoined, 1);
}

TEST_F(ReadingViewTest, ContextMenuListsTheReadingCommands) {
    // No parent is given, so the pointer here owns the menu. No book is open either: the list of
    // commands does not depend on one.
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(nullptr));
    QStringList texts;
    for (QAction* item : menu->actions()) {
        texts.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("复制(&C)\tCtrl+C"), QStringLiteral("-"),
                                  QStringLiteral("停止阅读"), QStringLiteral("-"),
                                  QStringLiteral("开始滚动"), QStringLiteral("下一页"),
                                  QStringLiteral("上一页"), QStringLiteral("上一章"),
                                  QStringLiteral("下一章")}));
    // Separators count as entries, so index 4 is the command that starts the scrolling.
    EXPECT_EQ(menu->actions().at(4)->objectName(), QStringLiteral("id32774"));
}

TEST_F(ReadingViewTest, AChapterLongerThan64KiBIsShownWhole) {
    FileData& book = writeBook(bookBytes(2, 3000));
    ASSERT_TRUE(m_view->OpenBook(book));
    const QString text = m_view->toPlainText();
    // Counted in UTF-8 bytes, since a Chinese character takes three of them. More than 100000 is
    // well past 65536, so a text cut at that size would fail here and on the last line below.
    EXPECT_GT(text.toUtf8().size(), 100000);
    EXPECT_TRUE(text.contains(bodyLine(1, 3000)));
    EXPECT_FALSE(text.contains(titleOf(2)));
}

// Long ranges are shown a few pieces at a time. Small sizes make a book of a
// few dozen kilobytes long; the paragraphs wrap into several lines.
class LongRangeTest : public ReadingViewTest {
protected:
    // A book of 300 test paragraphs has about 37 KB and one of 120 about 14 KB, so both exceed
    // this size and are shown in pieces.
    static constexpr qsizetype kWholeBytes = 8 * 1024;
    static constexpr qsizetype kPieceBytes = 2 * 1024;

    void SetUp() override {
        ReadingViewTest::SetUp();
        // Has to come before a book is opened, so that its first display already uses the small
        // sizes.
        m_view->setPieceSizes(kWholeBytes, kPieceBytes);
    }

    // A fresh view starts with its own default sizes, under which these small books would be shown
    // whole, so the sizes are set again.
    void recreate() {
        recreateView();
        m_view->setPieceSizes(kWholeBytes, kPieceBytes);
    }

    // Paragraph 7 is its number with 号： followed by ten times 文字7，. The number comes back before a
    // comma, so paragraph 1 is not found inside paragraph 11 and a search for a whole paragraph is
    // exact.
    static QString paragraph(int k) {
        return QStringLiteral("%1号：").arg(k) + QStringLiteral("文字%1，").arg(k).repeated(10);
    }

    // `count` paragraphs and no title line: one chapter.
    static QByteArray untitled(int count, const QString& eol) {
        QString text;
        for (int k = 1; k <= count; ++k) {
            text += paragraph(k) + eol;
        }
        return text.toUtf8();
    }

    // The line at the top edge of the view (as the stored position counts
    // it, also when scrolled partly out): its paragraph's number and its
    // line in that paragraph (a title or an empty line counts as paragraph 0).
    std::pair<int, int> topLine() const {
        // One pixel below the top edge, so a line that is partly scrolled out still counts as the
        // top one.
        const QTextCursor at = m_view->cursorForPosition(QPoint(2, 1));
        const QTextBlock block = at.block();
        const int line = block.layout()->lineForTextPosition(at.positionInBlock()).lineNumber();
        // The third line of paragraph 12 gives {12, 2}. Pairs compare by paragraph first and then
        // by line, so they order places in the book even when the pieces in the document change,
        // which a line count within the document would not. Text without a leading number converts
        // to 0.
        return {block.text().section(QStringLiteral("号："), 0, 0).toInt(), line};
    }
};

TEST_F(LongRangeTest, PagingWalksEveryLineThroughThePiecesAndBack) {
    FileData& book = writeBook(untitled(300, QStringLiteral("\n")));
    ASSERT_TRUE(m_view->OpenBook(book));
    ASSERT_EQ(book.nChapterCount, 1);
    // The whole book has over 18000 characters, so a limit of 8192 can be met only if a part of it
    // is loaded.
    EXPECT_LT(m_view->toPlainText().size(), 4 * kPieceBytes);  // not laid out whole
    EXPECT_FALSE(m_view->toPlainText().contains(paragraph(300)));

    std::set<QString> seen;
    std::vector<std::pair<int, int>> tops{topLine()};
    float progress = book.fProgress;
    for (int turn = 0; turn < 2000 && book.fProgress < 1.0f; ++turn) {
        for (const QString& line : visibleParagraphs()) {
            seen.insert(line);
        }
        m_view->OnNextPage();
        // Each turn has to move strictly forward. A change of pieces that put the view back or
        // left it standing fails at the turn where it happens.
        ASSERT_GT(topLine(), tops.back()) << turn;
        tops.push_back(topLine());
        EXPECT_GE(book.fProgress, progress);
        progress = book.fProgress;
    }
    for (const QString& line : visibleParagraphs()) {
        seen.insert(line);
    }
    EXPECT_FLOAT_EQ(book.fProgress, 1.0f);
    for (int k = 1; k <= 300; ++k) {
        // The overlap of the pages must also hold where pieces change, or a paragraph at such a
        // seam would never have been seen whole.
        EXPECT_TRUE(seen.count(paragraph(k))) << "never shown: " << k;
    }
    EXPECT_EQ(book.nCurChapter, 1);

    // Paging back goes through the same pieces to the first line.
    for (int turn = 0; turn < 2000 && topLine() != std::pair(1, 0); ++turn) {
        const std::pair<int, int> before = topLine();
        m_view->OnPrevPage();
        ASSERT_LT(topLine(), before) << turn;
    }
    EXPECT_EQ(topLine(), std::pair(1, 0));
    // Not zero, because the progress counts the page in view as read: even at the first line it is
    // the first page's share.
    EXPECT_LT(book.fProgress, 0.05f);
}

TEST_F(LongRangeTest, AutomaticScrollingRunsOnAcrossThePieces) {
    FileData& book = writeBook(untitled(200, QStringLiteral("\r\n")));
    ASSERT_TRUE(m_view->OpenBook(book));
    m_view->OnAutoScroll();
    std::pair<int, int> top = topLine();
    // Far enough to move the pieces along several times.
    for (int tick = 0; tick < 6000; ++tick) {
        m_view->OnAutoScrollTimer();
        const std::pair<int, int> now = topLine();
        // The top line stays or is the next one: never a jump.
        ASSERT_TRUE(now == top || now == std::pair(top.first, top.second + 1) ||
                    now == std::pair(top.first + 1, 0))
            << tick << ": " << top.first << "/" << top.second << " -> " << now.first << "/"
            << now.second;
        top = now;
    }
    EXPECT_TRUE(m_view->isAutoScrolling());
    // About 17 paragraphs of 120 bytes fill a piece of 2 KiB, so passing paragraph 40 means that
    // pieces had to be loaded on the way.
    EXPECT_GT(top.first, 40);
    // The first piece has been dropped from the document again, so its size stays limited while
    // scrolling on.
    EXPECT_FALSE(m_view->toPlainText().contains(paragraph(1)));
}

TEST_F(LongRangeTest, ReopeningBringsBackTheTopLineOfALongRange) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool joined;  // chapter 2 joined to a long chapter 1
        int scroll;   // lines scrolled before closing
    };
    // Chapter 1 has 120 paragraphs and is longer than the limit for whole display, so joining the
    // short chapter 2 to it gives a range shown in pieces.
    QString twoChapters = QStringLiteral("\r\n") + titleOf(1) + QStringLiteral("\r\n");
    twoChapters += QString::fromUtf8(untitled(120, QStringLiteral("\r\n")));
    twoChapters += titleOf(2) + QStringLiteral("\r\n");
    twoChapters += QString::fromUtf8(untitled(10, QStringLiteral("\r\n")));
    const Case cases[] = {
        {"deep in a book without titles", untitled(300, QStringLiteral("\n")), false, 333},
        {"inside a wrapped paragraph", untitled(300, QStringLiteral("\n")), false, 401},
        {"at the end", untitled(300, QStringLiteral("\n")), false, 5000},
        {"near the start", untitled(300, QStringLiteral("\n")), false, 3},
        {"joined after a long chapter", twoChapters.toUtf8(), true, -25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileData& book = writeBook(c.bytes);
        ASSERT_TRUE(m_view->OpenBook(book));
        if (c.joined) {
            m_view->ShowJoined(true);
            ASSERT_EQ(book.nCurChapter, 2);
        }
        // Scrolls in steps of at most ten lines, so that pieces can move along on the way. 333
        // becomes 33 steps of 10 and one of 3; -25 becomes -10, -10 and -5. 5000 runs past the end
        // and stays there.
        for (int step = 0; step < std::abs(c.scroll); step += 10) {
            m_view->scrollLines(c.scroll < 0 ? -std::min(10, -c.scroll - step)
                                             : std::min(10, c.scroll - step));
        }
        const std::pair<int, int> top = topLine();
        const float progress = book.fProgress;
        m_view->CloseBook();
        // Scrolling back into chapter 1 does not undo the join, so the record still says joined.
        ASSERT_EQ(book.bJoined, c.joined ? 1 : 0);

        recreate();
        ASSERT_TRUE(m_view->OpenBook(book));
        EXPECT_EQ(topLine(), top);
        // The line comes back flush with the top, so the fraction may differ
        // by the part of a line that was scrolled past.
        EXPECT_NEAR(book.fProgress, progress, 0.002);
        // The next case writes another book to the same path, so this one is closed first.
        m_view->CloseBook();
    }
}

TEST_F(ReadingViewTest, StoredChapterOutOfRangeIsBroughtIntoRange) {
    FileData& book = writeBook(bookBytes(3, 10));
    // Stands for a record whose chapter no longer fits the file: 9 of 3 becomes the last chapter,
    // 3.
    book.nCurChapter = 9;
    ASSERT_TRUE(m_view->OpenBook(book));
    EXPECT_EQ(book.nCurChapter, 3);
    EXPECT_TRUE(m_view->toPlainText().contains(titleOf(3)));
}

TEST_F(ReadingViewTest, BookWithoutChaptersOpensEmptyAndStoresChapterZero) {
    FileData& book = writeBook(QByteArray());
    ASSERT_TRUE(m_view->OpenBook(book));
    EXPECT_EQ(book.nChapterCount, 0);
    EXPECT_EQ(book.nCurChapter, 0);
    EXPECT_TRUE(m_view->toPlainText().isEmpty());
    // With no chapter to go to, these commands have to return without effect, and automatic
    // scrolling must not remain switched on.
    m_view->OnNextPage();
    m_view->OnNextChapter();
    m_view->OnAutoScroll();
    m_view->OnAutoScrollTimer();
    EXPECT_FALSE(m_view->isAutoScrolling());
}

TEST_F(ReadingViewTest, MissingFileIsReportedAndLeavesNoBookOpen) {
    FileData& other = writeBook(bookBytes(2, 10), QStringLiteral("other.txt"));
    // Opens another book first, to check that a failed open still closes it and stores its
    // position.
    ASSERT_TRUE(m_view->OpenBook(other));
    // A local record is enough here: the open fails and the view keeps no pointer to it, as the
    // null book() below shows.
    FileData missing = FileData::forImport(m_dir.filePath(QStringLiteral("gone.txt")));
    char before[FileData::kRecordSize];
    missing.toBytes(before);
    QSignalSpy notices(m_view.get(), &CVelReaderView::noticeRequested);

    EXPECT_FALSE(m_view->OpenBook(missing));

    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().at(0).toString(),
              QStringLiteral("无法打开文件，请检查文件是否存在？\r\n") + missing.path());
    EXPECT_FALSE(m_view->isOpen());
    EXPECT_EQ(m_view->book(), nullptr);
    char after[FileData::kRecordSize];
    missing.toBytes(after);
    // Compares the stored form byte by byte, so a failed open may not change any field that is
    // saved with the record.
    EXPECT_EQ(std::memcmp(after, before, sizeof before), 0);
    EXPECT_EQ(other.nCurChapter, 1);  // the other book was closed properly
}

}  // namespace

namespace {

// The text's character size in points, as the document lays it out.
qreal bodyPoints(const CVelReaderView& view) {
    // Read from the document and not from the style, so it shows that the style has reached the
    // layout.
    return view.document()->defaultFont().pointSizeF();
}

// Sends one event with Ctrl held, whatever the size of delta, so 240 is two notches in a single
// event.
void wheelWithCtrl(CVelReaderView& view, int delta) {
    const QPoint centre = view.viewport()->rect().center();
    QWheelEvent event(centre, view.viewport()->mapToGlobal(centre), {}, {0, delta}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

}  // namespace

TEST_F(ReadingViewTest, TheDefaultStyleIsTheClassicLook) {
    EXPECT_EQ(m_view->readingStyle(), ReadingStyle());
    FileData& book = writeBook(bookBytes(2, 20));
    ASSERT_TRUE(m_view->OpenBook(book));
    // The point size is the square of the style's size divided by 20: 17 gives 14.45.
    EXPECT_DOUBLE_EQ(bodyPoints(*m_view), 17 * 17 / 20.0);
    EXPECT_TRUE(m_view->document()->defaultFont().bold());
    EXPECT_EQ(m_view->palette().color(QPalette::Base), QColor(239, 250, 254));
    EXPECT_EQ(m_view->palette().color(QPalette::Text), QColor(0, 128, 192));
    // No paragraph carries a line height of its own.
    for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next()) {
        ASSERT_FALSE(block.blockFormat().hasProperty(QTextFormat::LineHeight))
            << block.text().toStdString();
    }
    QTextCursor title(m_view->document());
    title.setPosition(m_view->toPlainText().indexOf(titleOf(1)) + 1);
    EXPECT_EQ(title.charFormat().foreground().color(), QColor(Qt::black));
    EXPECT_DOUBLE_EQ(title.charFormat().font().pointSizeF(), 17 * 17 / 20.0);
}

TEST_F(ReadingViewTest, SchemesAndLineSpacingApplyAtOnceToTheShownText) {
    FileData& book = writeBook(bookBytes(2, 20));
    ASSERT_TRUE(m_view->OpenBook(book));
    const VisualLines single(*m_view->document());
    // The distance between two line tops is the height at single spacing, measured before any
    // style is changed.
    const qreal singleHeight = single.topOf(2) - single.topOf(1);
    QSignalSpy changes(m_view.get(), &CVelReaderView::readingStyleChanged);
    const struct {
        ReadingStyle::Scheme scheme;
        QColor background, text, title;
    } schemes[] = {
        {ReadingStyle::Scheme::Sepia, QColor(244, 236, 216), QColor(91, 70, 54),
         QColor(59, 42, 26)},
        {ReadingStyle::Scheme::Night, QColor(30, 32, 36), QColor(168, 178, 189),
         QColor(224, 196, 140)},
        {ReadingStyle::Scheme::Classic, QColor(239, 250, 254), QColor(0, 128, 192),
         QColor(Qt::black)},
    };
    for (const auto& c : schemes) {
        SCOPED_TRACE(static_cast<int>(c.scheme));
        ReadingStyle style = m_view->readingStyle();
        style.scheme = c.scheme;
        style.lineSpacing = 150;
        m_view->setReadingStyle(style);
        EXPECT_EQ(m_view->palette().color(QPalette::Base), c.background);
        EXPECT_EQ(m_view->palette().color(QPalette::Text), c.text);
        QTextCursor title(m_view->document());
        title.setPosition(m_view->toPlainText().indexOf(titleOf(1)) + 1);
        EXPECT_EQ(title.charFormat().foreground().color(), c.title);
        const QTextBlock body = m_view->document()->findBlock(
            static_cast<int>(m_view->toPlainText().indexOf(bodyLine(1, 3))));
        // Spacing is stored in the block format as a percentage, so 150 is one and a half times
        // the single height.
        EXPECT_EQ(body.blockFormat().lineHeight(), 150);
    }
    // One signal for each call, although the first call changes both scheme and spacing.
    EXPECT_EQ(changes.size(), 3);
    // The lines stand further apart, also after another chapter is shown.
    m_view->ShowChapter(2);
    const VisualLines spaced(*m_view->document());
    // Asks for 1.3 times the distance and not the full 1.5, which leaves room for differences
    // between the lines measured.
    EXPECT_GT(spaced.topOf(2) - spaced.topOf(1), singleHeight * 1.3);
    // Values out of range are brought into it.
    m_view->setReadingStyle({1, ReadingStyle::Scheme::Classic, 999, {}});
    EXPECT_EQ(m_view->readingStyle().fontSize, ReadingStyle::kMinFontSize);
    EXPECT_EQ(m_view->readingStyle().lineSpacing, ReadingStyle::kMaxLineSpacing);
}

TEST_F(LongRangeTest, FontSizeKeysAndCtrlWheelKeepTheLineAtTheTop) {
    FileData& book = writeBook(untitled(300, QStringLiteral("\n")));
    ASSERT_TRUE(m_view->OpenBook(book));
    // 400 lines down, so the top line lies in a later piece and the text above it is not all
    // loaded when the size changes.
    for (int step = 0; step < 40; ++step) {
        m_view->scrollLines(10);
    }
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    m_view->setFocus();
    QSignalSpy changes(m_view.get(), &CVelReaderView::readingStyleChanged);

    // Starts from the default size 17. A notch of 120 makes one step, so 240 takes 18 to 20 at
    // once, while a turn of 60 is kept until a second one completes the notch.
    const struct {
        const char* name;
        std::function<void()> act;
        int size;
    } steps[] = {
        {"Ctrl+=", [&] { QTest::keyClick(m_view.get(), Qt::Key_Equal, Qt::ControlModifier); }, 18},
        {"Ctrl++", [&] { QTest::keyClick(m_view.get(), Qt::Key_Plus, Qt::ControlModifier); }, 19},
        {"Ctrl+-", [&] { QTest::keyClick(m_view.get(), Qt::Key_Minus, Qt::ControlModifier); }, 18},
        {"Ctrl+wheel up", [&] { wheelWithCtrl(*m_view, 240); }, 20},
        {"Ctrl+wheel down", [&] { wheelWithCtrl(*m_view, -120); }, 19},
        {"half notches", [&] { wheelWithCtrl(*m_view, -60), wheelWithCtrl(*m_view, -60); }, 18},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const std::pair<int, int> top = topLine();
        const int chapter = book.nCurChapter;
        s.act();
        EXPECT_EQ(m_view->readingStyle().fontSize, s.size);
        // The rule from size to points holds at each step: 18 gives 16.2.
        EXPECT_DOUBLE_EQ(bodyPoints(*m_view), s.size * s.size / 20.0);
        // The paragraph at the top stays there (its lines wrap anew).
        EXPECT_EQ(topLine().first, top.first);
        EXPECT_EQ(book.nCurChapter, chapter);
    }
    EXPECT_EQ(changes.size(), 7);  // the wheel's 240 makes two steps
    EXPECT_EQ(changes.last().first().value<ReadingStyle>().fontSize, 18);

    // The stored position brings the same paragraph back at the new size.
    const int paragraphAtTop = topLine().first;
    const ReadingStyle style = m_view->readingStyle();
    m_view->CloseBook();
    recreate();
    // The new view starts in the default style, so the style is handed over before opening, and
    // the stored position is restored in a layout of the same size.
    m_view->setReadingStyle(style);
    ASSERT_TRUE(m_view->OpenBook(book));
    EXPECT_EQ(topLine().first, paragraphAtTop);
}

namespace {

// The selection shows on screen.
bool selectionOnScreen(const CVelReaderView& view) {
    return view.viewport()->rect().contains(view.cursorRect().center());
}

}  // namespace

TEST_F(ReadingViewTest, FindLooksThroughTheWholeBookAndWrapsToItsStart) {
    FileData& book = writeBook(bookBytes(5, 40));
    ASSERT_TRUE(m_view->OpenBook(book));
    QSignalSpy notices(m_view.get(), &CVelReaderView::noticeRequested);

    m_view->FindNext(bodyLine(4, 27));
    EXPECT_EQ(book.nCurChapter, 4);
    EXPECT_EQ(m_view->textCursor().selectedText(), bodyLine(4, 27));
    EXPECT_TRUE(selectionOnScreen(*m_view));

    // On from the match: the next chapter's line, then round to the start.
    const QString common = QStringLiteral("-27，");
    m_view->FindNext(common);
    EXPECT_EQ(book.nCurChapter, 5);
    EXPECT_EQ(m_view->textCursor().block().text(), bodyLine(5, 27));
    m_view->FindNext(common);
    EXPECT_EQ(book.nCurChapter, 1);
    EXPECT_EQ(m_view->textCursor().block().text(), bodyLine(1, 27));
    EXPECT_TRUE(selectionOnScreen(*m_view));
    EXPECT_TRUE(notices.isEmpty());

    // Scrolled away from the match, a search starts at the top of the view.
    m_view->ShowChapter(3);
    bar()->setValue(bar()->maximum());
    m_view->FindNext(QStringLiteral("-5，"));
    EXPECT_EQ(m_view->textCursor().block().text(), bodyLine(4, 5));

    m_view->FindNext(QStringLiteral("没有这句"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().first().toString(), QStringLiteral("找不到“没有这句”"));
    EXPECT_EQ(book.nCurChapter, 4);
}

TEST_F(LongRangeTest, FindShowsAMatchDeepInAChapterShownInPieces) {
    FileData& book = writeBook(untitled(300, QStringLiteral("\r\n")));
    ASSERT_TRUE(m_view->OpenBook(book));
    ASSERT_FALSE(m_view->toPlainText().contains(paragraph(250)));
    const QString wanted = QStringLiteral("文字250，文字250");
    m_view->FindNext(wanted);
    EXPECT_EQ(m_view->textCursor().selectedText(), wanted);
    EXPECT_EQ(m_view->textCursor().block().text(), paragraph(250));
    EXPECT_TRUE(selectionOnScreen(*m_view));
    // Paragraph 250 of 300 lies at about 0.8 of the text, so the progress must count the text that
    // is not loaded as well.
    EXPECT_GT(book.fProgress, 0.7f);
    // Again from there: the next paragraph's own words are not "250".
    m_view->FindNext(QStringLiteral("0号："));
    EXPECT_EQ(m_view->textCursor().block().text(), paragraph(260));
}

TEST_F(ReadingViewTest, ALargeBookIsSearchedInStepsWithProgressAndCanBeCancelled) {
    FileData& book = writeBook(bookBytes(300, 400));  // about 6 MB
    ASSERT_TRUE(m_view->OpenBook(book));
    // Steps of 256 KiB make over twenty of a 6 MB book, enough for the progress count checked
    // below.
    m_view->setSearchStep(256 * 1024);
    QSignalSpy progress(m_view.get(), &CVelReaderView::searchProgress);
    QSignalSpy finished(m_view.get(), &CVelReaderView::searchFinished);

    m_view->FindNext(bodyLine(298, 399));
    ASSERT_TRUE(m_view->isSearching());
    ASSERT_NE(m_view->searchProgressWindow(), nullptr);
    // The window goes on answering while the search runs.
    bool answered = false;
    // Can run only when control returns to the event loop. It records whether the search was still
    // going on then, which a search done in one go would fail.
    QTimer::singleShot(0, [&] { answered = m_view->isSearching(); });
    ASSERT_TRUE(velmora::test::waitUntil([&] { return !finished.isEmpty(); }, 20000));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(book.nCurChapter, 298);
    EXPECT_EQ(m_view->textCursor().selectedText(), bodyLine(298, 399));
    ASSERT_GT(progress.size(), 10);
    for (int k = 1; k < progress.size(); ++k) {
        EXPECT_GE(progress.at(k).first().toInt(), progress.at(k - 1).first().toInt());
    }
    // The progress window belongs to a running search and is gone once that has finished.
    EXPECT_EQ(m_view->searchProgressWindow(), nullptr);

    // Cancelling stops it without a message; the place stays.
    QSignalSpy notices(m_view.get(), &CVelReaderView::noticeRequested);
    // A text that does not occur keeps the search running until it is cancelled and not ended by a
    // match.
    m_view->FindNext(QStringLiteral("没有这句"));
    ASSERT_TRUE(m_view->isSearching());
    ASSERT_NE(m_view->searchProgressWindow(), nullptr);
    auto* cancel = m_view->searchProgressWindow()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    cancel->click();
    EXPECT_FALSE(m_view->isSearching());
    // Gives the event loop time to deliver a step or notice still pending from the cancelled
    // search, so that the check for silence means something.
    QTest::qWait(50);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(book.nCurChapter, 298);
}
