/*
 * Exercises bookmarks through the whole reader window: marking, jumping back, deleting, and
 * keeping them in bookmarks.json between starts. The generated books number their body lines by
 * chapter, so the text at the top of the view tells where the reader is. A place is noted as text
 * or byte offset, the view is moved away, and the jump must bring the same place back. Restarts go
 * through OnAppExit and startFrame, so what is listed afterwards comes from disk.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "bookrack/RackClicks.h"
#include "frame/ReaderFrameFixture.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/Wait.h"
#include "text/TestBooks.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/frame/BookmarkPane.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/rack/BookmarkStore.h"
#include "velreader/view/CVelReaderView.h"

using velmora::test::bodyLine;
using velmora::test::bookBytes;
using velmora::test::clickRackButton;
using velmora::web::MessageBoxRecorder;

namespace {

// The accessors ask m_frame anew on each call, so they stay right after startFrame; a pointer kept
// from before a restart would not.
class BookmarkFrameTest : public ReaderFrameFixture {
protected:
    // Creates missing folders and replaces an existing file, which also lets a test overwrite
    // bookmarks.json. The bytes are on disk at return, since the QFile closes as it goes out of
    // scope.
    QString writeBook(const QString& relative, const QByteArray& bytes) {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    bool open(const QString& path) { return m_frame->OpenFile(path); }
    CVelReaderView* view() const { return m_frame->readingView(); }
    BookmarkPane* pane() const { return m_frame->bookmarkPane(); }
    QString bookmarkPath() const { return m_dir.filePath(QStringLiteral("bookmarks.json")); }
    // The words of the line at the top of the view.
    QString topLine() const { return view()->lineText(view()->topByte(), 200); }
};

TEST_F(BookmarkFrameTest, CtrlDMarksTheTopLineAndAClickComesBackToItAfterARestart) {
    const QString path = writeBook(QStringLiteral("书.txt"), bookBytes(3, 200));
    ASSERT_TRUE(open(path));
    view()->ShowChapter(2);
    // Well below the chapter's start, so a jump that brought back just the chapter would fail.
    view()->scrollLines(37);
    const QString marked = topLine();
    ASSERT_TRUE(marked.startsWith(QStringLiteral("正文2-")));

    QTest::keyClick(view(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(m_frame->bookmarkDock()->isVisible());
    ASSERT_EQ(pane()->list()->count(), 1);
    // The row begins with the marked words and carries the chapter title as well, hence no
    // comparison for equality.
    EXPECT_TRUE(pane()->list()->item(0)->text().startsWith(marked));
    EXPECT_TRUE(pane()->list()->item(0)->text().contains(QStringLiteral("第2章 标题2")));
    EXPECT_EQ(pane()->marks().front().chapter, 2);

    m_frame->OnAppExit();
    startFrame();
    ASSERT_TRUE(open(path));
    // Moves off the marked chapter first: a reading position restored by the open could otherwise
    // pass for the jump.
    view()->ShowChapter(1);
    m_frame->action(CMainFrame::ID_BOOKMARKS)->trigger();
    ASSERT_EQ(pane()->list()->count(), 1);
    const QRect row = pane()->list()->visualItemRect(pane()->list()->item(0));
    // Item views take mouse events on their viewport, and visualItemRect uses its coordinates.
    QTest::mouseClick(pane()->list()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(view()->book()->nCurChapter, 2);
    EXPECT_EQ(topLine(), marked);
}

TEST_F(BookmarkFrameTest, AMarkDeepInAChapterShownInPiecesIsFoundAgain) {
    // One chapter of about 120 kB, laid out 8 kB at a time.
    view()->setPieceSizes(16 * 1024, 8 * 1024);
    const QString path = writeBook(QStringLiteral("长.txt"), bookBytes(2, 2000));
    ASSERT_TRUE(open(path));
    QScrollBar* bar = view()->verticalScrollBar();
    // The limit of 200 pages ends the loop if the view stops advancing; the range check below then
    // fails instead of the test hanging. 40 * 1024 is 40960 bytes, five pieces of 8192 into the
    // chapter.
    for (int page = 0; page < 200 && view()->topByte() < 40 * 1024; ++page) {
        view()->OnNextPage();
    }
    const QString marked = topLine();
    const qint32 byte = view()->topByte();
    ASSERT_GT(byte, 40 * 1024);
    ASSERT_LT(byte, 60 * 1024);  // far from both ends of the chapter's 80 kB
    ASSERT_TRUE(marked.startsWith(QStringLiteral("正文1-")));
    ASSERT_TRUE(pane()->AddBookmark());

    // Leaving and returning shows the chapter from its start again, so the jump has to reach text
    // far below.
    view()->ShowChapter(2);
    view()->ShowChapter(1);
    EXPECT_EQ(bar->value(), 0);
    pane()->JumpTo(0);
    EXPECT_EQ(view()->topByte(), byte);
    EXPECT_EQ(topLine(), marked);
}

TEST_F(BookmarkFrameTest, AMarkOnAWrappedLineStartsOnACharacter) {
    // Paragraphs several lines long: most lines start inside one.
    const QString paragraph = QStringLiteral("长段落里的文字，").repeated(40);
    // Each paragraph is 8 characters times 40, or 320, at three bytes each in UTF-8. A line start
    // computed in bytes could therefore land inside a character.
    QString book = QStringLiteral("\r\n第1章 长\r\n");
    for (int k = 0; k < 30; ++k) {
        book += paragraph + QStringLiteral("\r\n");
    }
    ASSERT_TRUE(open(writeBook(QStringLiteral("长段.txt"), book.toUtf8())));
    for (int line = 1; line < 12; ++line) {
        view()->scrollToLine(line);
        const QString top = topLine();
        ASSERT_FALSE(top.isEmpty());
        // A wrapped line is a run of the paragraph's characters. One begun in mid-character would
        // decode to something the paragraph does not contain.
        EXPECT_TRUE(paragraph.contains(top) || top == QStringLiteral("第1章 长"))
            << "line " << line << ": " << top.toStdString();
    }
}

TEST_F(BookmarkFrameTest, DeletingAMarkAndRemovingTheBookAsksBeforeDroppingTheRest) {
    const QString path = writeBook(QStringLiteral("书.txt"), bookBytes(3, 60));
    ASSERT_TRUE(open(path));
    ASSERT_TRUE(pane()->AddBookmark());
    view()->ShowChapter(3);
    ASSERT_TRUE(pane()->AddBookmark());
    ASSERT_EQ(pane()->list()->count(), 2);
    pane()->list()->setCurrentRow(0);
    QTest::keyClick(pane()->list(), Qt::Key_Delete);
    ASSERT_EQ(pane()->list()->count(), 1);
    EXPECT_EQ(pane()->marks().front().chapter, 3);

    view()->OnStopReading();
    const QByteArray key = BookmarkStore::keyOfFile(path);
    // The order matters: answering No first keeps the remaining mark in the store, so the second
    // round has something to drop.
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        // The first round took the book off the rack, so the second has to import it again.
        if (m_frame->bookrack()->rack().size() == 0) {
            m_frame->bookrack()->ImportBook(path);
        }
        MessageBoxRecorder boxes;
        // Answers are used in the order queued: the first confirms the removal, the second settles
        // the question about bookmarks.
        boxes.setNextAnswer(QMessageBox::Yes);
        boxes.setNextAnswer(drop ? QMessageBox::Yes : QMessageBox::No);
        ASSERT_TRUE(clickRackButton(*m_frame->bookrack(), 0, QStringLiteral("移除")));
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown().at(1).text, QStringLiteral("是否同时删除《书》的书签？"));
        EXPECT_EQ(m_frame->bookrack()->rack().size(), 0);
        // A fresh store reads the file itself, so the check covers what was saved and not what the
        // pane holds.
        BookmarkStore stored(bookmarkPath());
        stored.load();
        EXPECT_EQ(stored.marks(key).size(), drop ? 0u : 1u);
    }
}

TEST_F(BookmarkFrameTest, ADamagedBookmarkFileIsReportedAndTheRackStillLoads) {
    const QString path = writeBook(QStringLiteral("书.txt"), bookBytes(2, 10));
    m_frame->bookrack()->ImportBook(path);
    m_frame->OnAppExit();
    // The old frame is gone before the file is replaced, so it cannot write over the damaged
    // content.
    m_frame.reset();
    // Breaks off after a comma, so it does not parse as JSON.
    writeBook(QStringLiteral("bookmarks.json"), "{\"format\": \"velReader bookmarks\", ");

    // Has to exist before the frame starts, as the report may come during the start.
    MessageBoxRecorder boxes;
    startFrame();
    ASSERT_TRUE(velmora::test::waitUntil([&] { return !boxes.shown().isEmpty(); }));
    EXPECT_TRUE(boxes.shown().first().text.startsWith(QStringLiteral("书签文件已损坏")));
    // The damaged file no longer occupies the path, and the mark added below must create a new one
    // there.
    EXPECT_FALSE(QFile::exists(bookmarkPath()));
    EXPECT_EQ(m_frame->bookrack()->rack().size(), 1);
    ASSERT_TRUE(open(path));
    EXPECT_TRUE(pane()->AddBookmark());
    EXPECT_TRUE(QFile::exists(bookmarkPath()));
}

}  // namespace
