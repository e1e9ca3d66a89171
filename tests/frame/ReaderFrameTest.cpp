/*
 * Tests the reader from the outside: first the main window built in the test, then the program as
 * a process of its own, and last the status bar alone. Window tests import a book, trigger the
 * same actions and buttons as a user, and check both the widgets and the files the window leaves
 * in a temporary folder. Building the window again on those files stands for a restart. Process
 * tests end the program with a signal and read its files and exit status. Saving runs through much
 * of it: when it happens, what is stored, and how a failure is told.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidgetItem>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "bookrack/LongNames.h"
#include "bookrack/RackClicks.h"
#include "frame/ReaderProcess.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/MessageBoxRecorder.h"
#include "shared/web/SingleInstance.h"
#include "support/FileFaults.h"
#include "support/NameLookups.h"
#include "support/Wait.h"
#include "text/TestBooks.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/frame/ApplicationLook.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/frame/CSettingsDlg.h"
#include "velreader/frame/ChapterPane.h"
#include "velreader/frame/ElidedLabel.h"
#include "velreader/frame/NavigationPane.h"
#include "velreader/frame/ReaderStatusBar.h"
#include "velreader/frame/SaveThrottle.h"
#include "velreader/rack/BookFile.h"
#include "velreader/rack/BookRack.h"
#include "velreader/rack/BookmarkStore.h"
#include "velreader/rack/ChapterRuleStore.h"
#include "velreader/view/CVelReaderView.h"
#include "velreader/view/CViewTree.h"
#include "velreader/view/ReadingStyle.h"

using velmora::test::clickRackButton;
using velmora::test::longChineseName;
using velmora::test::tooltipShows;
using velmora::test::waitUntil;
using velmora::web::MessageBoxRecorder;

namespace {

using velmora::test::bodyLine;
using velmora::test::bookBytes;
using velmora::test::titleOf;

// A file that cannot be opened gives a marker text instead of no bytes, so a missing file does not
// pass for an empty one.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The entries of each folder, hidden ones (a save's temporary file) included.
QStringList entriesOf(const QStringList& folders) {
    QStringList entries;
    for (const QString& folder : folders) {
        // Names only, without their folder, one folder after the other. Two calls on the same
        // folders can be compared to see whether a save left something behind.
        entries += QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    return entries;
}

// Works on a window whose bookrack and settings lie in a temporary folder. The helpers press the
// window's own buttons and actions and read stored values from the files, so a test sees what a
// user and a later start would see.
class ReaderFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        startFrame();
    }

    // `placed`: the window keeps the size and place it starts with (a stored
    // one, or the default); otherwise it is sized for the tests.
    void startFrame(bool placed = false) {
        // The old window must be gone before the new one is built: it writes its files on the way
        // out, and the new one reads them.
        m_frame.reset();
        CMainFrame::Options options;
        options.rackPath = m_dir.filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = m_dir.filePath(QStringLiteral("profile.ini"));
        options.versionCheck = false;
        options.hotKey = false;
        m_frame = std::make_unique<CMainFrame>(options);
        // After this resize a restored size could no longer be seen, so tests of the stored place
        // pass true.
        if (!placed) {
            m_frame->resize(1000, 700);
        }
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    // Writes a book with the given number of chapters and of body lines in each. It returns a
    // value, so it checks with EXPECT; gtest's ASSERT needs a void function. The file is closed,
    // and its bytes written out, on return.
    QString writeBook(const QString& fileName, int chapters, int lines) {
        const QString path = m_dir.filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bookBytes(chapters, lines));
        return path;
    }

    // Imports through the page's import button and continues reading it.
    void importAndContinue(const QString& path) {
        CMainPageView* page = m_frame->bookrack();
        page->setFileChooser([path] { return path; });
        page->importButton()->click();
        // Clicks in row 0, so the book must be the one in the first row of the rack.
        ASSERT_TRUE(clickRackButton(*page, 0, QStringLiteral("继续阅读")));
    }

    CVelReaderView* view() const { return m_frame->readingView(); }
    QAction* command(int id) const { return m_frame->action(id); }
    QString rackPath() const { return m_dir.filePath(QStringLiteral("bookrack.rack")); }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("profile.ini")); }
    // Reads the file anew at each call, so a value the window has changed but not saved is not
    // seen. -1 stands for a missing key.
    int storedSetting(const QString& key) const {
        return velmora::platform::IniFile(settingsPath())
            .intValue(QStringLiteral("velReader"), key, -1);
    }

    // Opens "设置", runs `inside` on the dialog, then clicks `button`.
    void withSettingsDialog(const std::function<void(CSettingsDlg&)>& inside,
                            const QString& button) {
        // Stays false when no dialog opened or when a check inside the timer's function returned
        // early, and the last line then fails the test.
        bool ran = false;
        // Queued before the command is triggered, because trigger() does not return until the
        // dialog is closed; the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CSettingsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            inside(*dialog);
            auto* push = dialog->findChild<QPushButton*>(button);
            ASSERT_NE(push, nullptr);
            push->click();
            ran = true;
        });
        command(CMainFrame::ID_SETTINGS)->trigger();
        EXPECT_TRUE(ran);
    }

    // Declared before the window and so destroyed after it: the folder is still there for what the
    // window writes as it goes.
    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(ReaderFrameTest, StartsOnTheBookrackWithTheReadingCommandsOff) {
    EXPECT_TRUE(m_frame->windowTitle().startsWith(QStringLiteral("Velmora小说阅读器")));
    ASSERT_EQ(m_frame->tabs()->count(), 2);
    EXPECT_EQ(m_frame->tabs()->tabText(0), QStringLiteral("主页面"));
    EXPECT_EQ(m_frame->tabs()->currentIndex(), CMainFrame::kBookrackTab);
    EXPECT_FALSE(m_frame->tabs()->isMovable());
    EXPECT_FALSE(m_frame->tabs()->tabsClosable());
    EXPECT_EQ(m_frame->chapterPane()->windowTitle(), QStringLiteral("目录"));
    EXPECT_EQ(m_frame->standardBar()->windowTitle(), QStringLiteral("标准"));

    // The bar is turned into object names with "-" for a separator, so one comparison covers the
    // choice, the order and the grouping of its buttons.
    QStringList buttons;
    for (QAction* item : m_frame->standardBar()->actions()) {
        buttons.append(item->isSeparator() ? QStringLiteral("-") : item->objectName());
    }
    EXPECT_EQ(buttons,
              (QStringList{
                  QStringLiteral("id32778"), QStringLiteral("id32776"), QStringLiteral("id32774"),
                  QStringLiteral("id32781"), QStringLiteral("-"), QStringLiteral("id32782"),
                  QStringLiteral("id32772"), QStringLiteral("-"), QStringLiteral("id57664"),
                  QStringLiteral("id57634"), QStringLiteral("-"), QStringLiteral("id32795"),
                  QStringLiteral("id32796"), QStringLiteral("id32798"), QStringLiteral("id32801"),
                  QStringLiteral("id32799")}));
    EXPECT_EQ(command(CVelReaderView::ID_NEXT_PAGE)->statusTip(), QStringLiteral("点击查看下一页"));
    // The reading commands follow the tab: off on the bookrack and on once the reading tab is in
    // front, even with no book open. The about command is on from the start.
    EXPECT_FALSE(command(CVelReaderView::ID_NEXT_PAGE)->isEnabled());
    EXPECT_TRUE(command(CMainFrame::ID_APP_ABOUT)->isEnabled());
    m_frame->tabs()->setCurrentIndex(CMainFrame::kReadingTab);
    EXPECT_TRUE(command(CVelReaderView::ID_NEXT_PAGE)->isEnabled());

    ReaderStatusBar* status = m_frame->readerStatusBar();
    EXPECT_EQ(status->percentPane()->text(), QStringLiteral("0.0%"));
    EXPECT_EQ(status->progressPane()->value(), 0);
    EXPECT_EQ(status->bookNamePane()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // A time of one-digit parts shows the padding: 7, 5 and 9 become "07:05:09".
    status->showTime(QTime(7, 5, 9));
    EXPECT_EQ(status->clockPane()->text(), QStringLiteral("07:05:09"));

    QStringList tray;
    for (QAction* item : m_frame->trayMenu()->actions()) {
        tray.append(item->text());
    }
    EXPECT_EQ(tray, (QStringList{QStringLiteral("检测更新"), QStringLiteral("退出")}));
    // Compared by its beginning, since the start time that follows differs from run to run.
    EXPECT_TRUE(
        m_frame->trayToolTip().startsWith(QStringLiteral("Velmora小说阅读器\n程序启动时间:")));
}

TEST_F(ReaderFrameTest, HoveringAToolbarButtonShowsItsPromptInTheFirstPane) {
    m_frame->tabs()->setCurrentIndex(CMainFrame::kReadingTab);
    ReaderStatusBar* status = m_frame->readerStatusBar();
    EXPECT_EQ(status->promptPane()->text(), QStringLiteral("就绪"));
    const QList<QWidget*> panes{status->promptPane(), status->bookNamePane(),
                                status->progressPane(), status->percentPane(), status->clockPane()};
    // Gives position and width as text, such as "4+200", so that a failed comparison shows which
    // pane moved.
    const auto geometries = [&] {
        QStringList shown;
        for (QWidget* pane : panes) {
            const QRect place = pane->geometry();
            shown.append(QStringLiteral("%1+%2").arg(place.x()).arg(place.width()));
        }
        return shown;
    };
    const QStringList before = geometries();

    // The real way a prompt arrives: the pointer enters the button and leaves it.
    QWidget* next = m_frame->standardBar()->widgetForAction(command(CVelReaderView::ID_NEXT_PAGE));
    ASSERT_NE(next, nullptr);
    QTest::mouseMove(next, next->rect().center());
    ASSERT_TRUE(velmora::test::waitUntil(
        [&] { return status->promptPane()->text() == QStringLiteral("点击查看下一页"); }));
    // Lets a layout still waiting in the event queue run, or a pane that moves because of the new
    // text could be missed by the comparison below.
    QApplication::processEvents();
    EXPECT_TRUE(status->promptPane()->isVisible());
    EXPECT_EQ(geometries(), before);

    // Moving to the tabs takes the pointer off the button, which brings the idle prompt back.
    QTest::mouseMove(m_frame->tabs(), m_frame->tabs()->rect().center());
    ASSERT_TRUE(velmora::test::waitUntil(
        [&] { return status->promptPane()->text() == QStringLiteral("就绪"); }));
    QApplication::processEvents();
    EXPECT_TRUE(status->promptPane()->isVisible());
    EXPECT_EQ(geometries(), before);
}

TEST_F(ReaderFrameTest, ContinueShowsTheFirstChapterWithItsTitleFormatted) {
    importAndContinue(writeBook(QStringLiteral("山林.txt"), 3, 40));

    EXPECT_EQ(m_frame->tabs()->currentIndex(), CMainFrame::kReadingTab);
    EXPECT_EQ(m_frame->tabs()->tabText(CMainFrame::kReadingTab), titleOf(1));
    ASSERT_TRUE(view()->isOpen());
    const QString text = view()->toPlainText();
    const int title = text.indexOf(titleOf(1));
    ASSERT_GE(title, 0);
    QTextCursor cursor(view()->document());
    // charFormat() gives the format of the character before the cursor, so position title + 1
    // reads the first character of the title.
    cursor.setPosition(title + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::black));
    EXPECT_TRUE(cursor.charFormat().font().bold());
    // The second title is missing because a freshly imported book shows one chapter alone, not
    // joined with the next.
    EXPECT_FALSE(text.contains(titleOf(2)));

    EXPECT_EQ(m_frame->readerStatusBar()->bookNamePane()->text(), QStringLiteral("山林"));
    EXPECT_EQ(m_frame->chapterTree()->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(m_frame->chapterTree()->currentItem()->text(0), titleOf(1));
    // The reading tab and the chapters show one file icon, made once.
    EXPECT_EQ(m_frame->chapterTree()->currentItem()->icon(0).cacheKey(),
              m_frame->tabs()->tabIcon(CMainFrame::kReadingTab).cacheKey());
}

TEST_F(ReaderFrameTest, NextPageAtTheEndOfAChapterJoinsTheNextOne) {
    importAndContinue(writeBook(QStringLiteral("书.txt"), 3, 50));
    FileData* book = view()->book();
    ASSERT_NE(book, nullptr);
    // Turns pages until the chapter changes. The limit of 50 ends the loop if it never does, and
    // the check after it then fails.
    for (int turn = 0; turn < 50 && book->nCurChapter == 1; ++turn) {
        command(CVelReaderView::ID_NEXT_PAGE)->trigger();
    }
    EXPECT_EQ(book->nCurChapter, 2);
    // Joined means that both chapters are in one text: the last line of chapter 1 and the title of
    // chapter 2 are found together.
    EXPECT_EQ(book->bJoined, 1);
    const QString text = view()->toPlainText();
    EXPECT_TRUE(text.contains(bodyLine(1, 50)));
    EXPECT_TRUE(text.contains(titleOf(2)));
    EXPECT_EQ(m_frame->tabs()->tabText(CMainFrame::kReadingTab), titleOf(2));
    // The status bar follows the position.
    const QString percent = QString::asprintf("%.2f%%", 100.0 * book->fProgress);
    EXPECT_EQ(m_frame->readerStatusBar()->percentPane()->text(), percent);
    // With three chapters of equal length the second begins at about a third of the book, so the
    // progress must be above 0.2.
    EXPECT_GT(book->fProgress, 0.2f);
}

TEST_F(ReaderFrameTest, AutomaticScrollingStopsAtTheEndOfTheLastChapter) {
    importAndContinue(writeBook(QStringLiteral("书.txt"), 2, 30));
    QAction* scroll = command(CVelReaderView::ID_AUTO_SCROLL);
    scroll->trigger();
    EXPECT_EQ(scroll->text(), QStringLiteral("停止滚动"));
    // Calls the timer's slot directly, so the scrolling runs as fast as it can. The limit ends the
    // loop if it does not stop by itself at the end of the book.
    for (int tick = 0; tick < 100000 && view()->isAutoScrolling(); ++tick) {
        view()->OnAutoScrollTimer();
    }
    EXPECT_FALSE(view()->isAutoScrolling());
    // The label goes back without a second trigger, so the command follows a scrolling that ended
    // by itself.
    EXPECT_EQ(scroll->text(), QStringLiteral("开始滚动"));
    EXPECT_EQ(view()->book()->nCurChapter, 2);
    EXPECT_EQ(m_frame->readerStatusBar()->percentPane()->text(), QStringLiteral("100.00%"));
    EXPECT_EQ(m_frame->readerStatusBar()->progressPane()->value(), 100);
}

TEST_F(ReaderFrameTest, StopReadingStoresThePositionAndShowsItOnTheBookrack) {
    importAndContinue(writeBook(QStringLiteral("书.txt"), 4, 40));
    command(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    view()->scrollLines(5);
    const int firstLine = view()->firstVisibleLine();
    // Fetched while the book is open and read after the stop: the record outlives the reading, and
    // the position is written into it on closing.
    FileData* book = view()->book();

    command(CVelReaderView::ID_STOP_READING)->trigger();

    EXPECT_FALSE(view()->isOpen());
    EXPECT_EQ(m_frame->tabs()->currentIndex(), CMainFrame::kBookrackTab);
    EXPECT_EQ(book->nCurChapter, 2);
    // A book read as a single chapter is stored as not joined.
    EXPECT_EQ(book->bJoined, 0);
    EXPECT_EQ(book->nFirstLine, firstLine);
    // The second column is the current chapter over the count, here "2/4", and the third the
    // progress with two decimals.
    EXPECT_EQ(m_frame->bookrack()->list()->GetItemText(0, 1), QStringLiteral("2/4"));
    EXPECT_EQ(m_frame->bookrack()->list()->GetItemText(0, 2),
              QString::asprintf("%.2f%%", 100.0 * book->fProgress));
    // With no book open the name pane and the tab hold a blank instead of an empty text, and the
    // chapter tree loses its root as well.
    EXPECT_EQ(m_frame->readerStatusBar()->bookNamePane()->text(), QStringLiteral(" "));
    EXPECT_EQ(m_frame->readerStatusBar()->percentPane()->text(), QStringLiteral("0.0%"));
    EXPECT_EQ(m_frame->tabs()->tabText(CMainFrame::kReadingTab), QStringLiteral(" "));
    EXPECT_EQ(m_frame->chapterTree()->topLevelItemCount(), 0);
}

TEST_F(ReaderFrameTest, ClosingHidesToTheTrayStopsScrollingAndWritesTheBookrack) {
    importAndContinue(writeBook(QStringLiteral("一.txt"), 2, 20));
    m_frame->bookrack()->ImportBook(writeBook(QStringLiteral("二.txt"), 2, 20));
    command(CVelReaderView::ID_AUTO_SCROLL)->trigger();
    ASSERT_TRUE(view()->isAutoScrolling());

    // close() returns false when the window refuses the close event: it goes out of sight, but the
    // program and the open book live on.
    EXPECT_FALSE(m_frame->close());

    EXPECT_FALSE(view()->isAutoScrolling());
    // Two outcomes are accepted, a hidden window or a minimized one, since the test does not
    // depend on a tray being there.
    EXPECT_TRUE(!m_frame->isVisible() || m_frame->isMinimized());
    EXPECT_FALSE(m_frame->isExiting());
    EXPECT_TRUE(view()->isOpen());
    // The file is 560 bytes for each book and nothing else, so two books make 1,120.
    EXPECT_EQ(QFileInfo(rackPath()).size(), 2 * 560);

    // Starting it again (a later copy, the tray, the hot key) shows it.
    m_frame->OnHotKey();
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_FALSE(m_frame->isMinimized());
}

// Hiding writes the chapter shown with its own top line, not with the line
// the record kept from an earlier chapter; also for a chapter laid out in
// pieces, whose position is not a plain line number.
TEST_F(ReaderFrameTest, HidingStoresTheChapterWithItsOwnTopLine) {
    const QString path = writeBook(QStringLiteral("长篇.txt"), 4, 300);
    for (const bool inPieces : {false, true}) {
        SCOPED_TRACE(inPieces ? "in pieces" : "whole");
        m_frame.reset();  // writes its bookrack: start each case from none
        QFile::remove(rackPath());
        startFrame();
        // The sizes belong to the view, which startFrame() has just replaced, so they are set
        // again before the book opens.
        if (inPieces) {
            view()->setPieceSizes(4096, 1024);
        }
        importAndContinue(path);
        view()->scrollLines(12);
        command(CVelReaderView::ID_STOP_READING)->trigger();
        ASSERT_TRUE(clickRackButton(*m_frame->bookrack(), 0, QStringLiteral("继续阅读")));
        command(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
        for (int step = 0; step < 10; ++step) {
            view()->scrollLines(8);  // the pieces laid out move along
        }
        // readingLine() is the form the record keeps, valid for both layouts. The text at the top
        // is noted too, so that the place can be checked by what is read there and not by the
        // number alone.
        const int position = view()->readingLine();
        // The block under a point just inside the upper left corner is the line at the top of the
        // view.
        const QString topText = view()->cursorForPosition(QPoint(2, 2)).block().text();
        ASSERT_TRUE(topText.startsWith(QStringLiteral("正文2-")));

        m_frame->HideToTray();

        // A rack of the test's own, loaded from the file: it shows what was written, not what the
        // window holds.
        BookRack stored(rackPath());
        ASSERT_TRUE(stored.LoadRack());
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.at(0)->nCurChapter, 2);
        EXPECT_EQ(stored.at(0)->nFirstLine, position);
        // A restart opens the record in a view of the same size.
        CVelReaderView reopened;
        if (inPieces) {
            reopened.setPieceSizes(4096, 1024);
        }
        // The size must match before the book is opened, as the stored position was taken in a
        // view of that size.
        reopened.resize(view()->size());
        reopened.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&reopened));
        ASSERT_TRUE(reopened.OpenBook(*stored.at(0)));
        EXPECT_EQ(reopened.cursorForPosition(QPoint(2, 2)).block().text().toStdString(),
                  topText.toStdString());
    }
}

TEST_F(ReaderFrameTest, RestartRestoresChapterJoinedModeAndFirstVisibleLine) {
    const QString path = writeBook(QStringLiteral("长篇.txt"), 4, 80);
    importAndContinue(path);
    command(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    // Joining from chapter 2 adds the next one and makes it current, which is why "3/4" is
    // expected below while the text still contains the title of chapter 2.
    view()->ShowJoined(true);
    view()->scrollLines(9);
    const int firstLine = view()->firstVisibleLine();
    // The line number could agree while the text differs, so the text at the top is compared as
    // well.
    const QString firstText = view()->cursorForPosition(QPoint(2, 2)).block().text();

    startFrame();  // the old frame goes away as at exit; the new one reads the file

    ASSERT_EQ(m_frame->bookrack()->list()->GetItemCount(), 1);
    EXPECT_EQ(m_frame->bookrack()->list()->GetItemText(0, 1), QStringLiteral("3/4"));
    ASSERT_TRUE(clickRackButton(*m_frame->bookrack(), 0, QStringLiteral("继续阅读")));
    ASSERT_TRUE(view()->isOpen());
    EXPECT_EQ(view()->book()->nCurChapter, 3);
    EXPECT_EQ(view()->book()->bJoined, 1);
    EXPECT_EQ(view()->firstVisibleLine(), firstLine);
    EXPECT_EQ(view()->cursorForPosition(QPoint(2, 2)).block().text(), firstText);
    EXPECT_TRUE(view()->toPlainText().contains(titleOf(2)));
}

TEST_F(ReaderFrameTest, TheOpenBookCannotBeRemoved) {
    importAndContinue(writeBook(QStringLiteral("书.txt"), 2, 10));
    m_frame->tabs()->setCurrentIndex(CMainFrame::kBookrackTab);
    MessageBoxRecorder boxes;
    // The button can be clicked although the book is open; the refusal comes as a message, and the
    // row and the reading stay as they are.
    ASSERT_TRUE(clickRackButton(*m_frame->bookrack(), 0, QStringLiteral("移除")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("文件已经打开，请先关闭阅读再移除"));
    EXPECT_EQ(m_frame->bookrack()->rack().size(), 1);
    EXPECT_TRUE(view()->isOpen());
}

TEST_F(ReaderFrameTest, LastChapterMessageAndUnreadableFileGoThroughMessageBoxes) {
    // With a single chapter the first "next chapter" already runs past the end.
    importAndContinue(writeBook(QStringLiteral("书.txt"), 1, 10));
    MessageBoxRecorder boxes;
    command(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("已经最后一章"));
    // The box belongs to the main window, so it opens over it.
    EXPECT_EQ(boxes.shown().first().parent, m_frame.get());

    boxes.clear();
    const QString gone = m_dir.filePath(QStringLiteral("没了.txt"));
    EXPECT_FALSE(m_frame->OpenFile(gone));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text,
              QStringLiteral("无法打开文件，请检查文件是否存在？\r\n") + gone);
}

// The command line's paths: each in order, and only readable files join the
// bookrack (a row that could never open would stay there for good).
TEST_F(ReaderFrameTest, EveryPathIsOpenedInTurnAndUnreadableOnesAreNotImported) {
    const QString first = writeBook(QStringLiteral("一.txt"), 2, 10);
    const QString second = writeBook(QStringLiteral("二.txt"), 2, 10);
    const QString gone = m_dir.filePath(QStringLiteral("没了.txt"));
    const QString folder = m_dir.filePath(QStringLiteral("文件夹.txt"));
    // A folder named like a book: the path exists but cannot be read as a file, so a mere test for
    // existence would let it through.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("文件夹.txt")));

    MessageBoxRecorder boxes;
    // The unreadable paths come before and between the readable ones, which shows that a failure
    // does not end the sequence. The book opened last, the second readable one, stays open.
    m_frame->OpenFiles({gone, first, folder, second});
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(0).text,
              QStringLiteral("无法打开文件，请检查文件是否存在？\r\n") + gone);
    EXPECT_EQ(boxes.shown().at(1).text,
              QStringLiteral("无法打开文件，请检查文件是否存在？\r\n") + folder);
    const BookRack& rack = m_frame->bookrack()->rack();
    ASSERT_EQ(rack.size(), 2);
    EXPECT_EQ(rack.at(0)->path(), first);
    EXPECT_EQ(rack.at(1)->path(), second);
    ASSERT_TRUE(view()->isOpen());
    EXPECT_EQ(view()->book()->path(), second);

    m_frame->HideToTray();
    EXPECT_EQ(QFileInfo(rackPath()).size(), 2 * 560);
}

TEST_F(ReaderFrameTest, ExitClosesTheBookBeforeTheBookrackIsWritten) {
    importAndContinue(writeBook(QStringLiteral("书.txt"), 3, 60));
    command(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    view()->scrollLines(4);
    const int firstLine = view()->firstVisibleLine();
    // Exit is triggered with the book still open in chapter 2. Its line can only be in the file if
    // the book was closed, and so put its place into the record, before the rack was written.
    command(CMainFrame::ID_APP_EXIT)->trigger();
    EXPECT_TRUE(m_frame->isExiting());
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_FALSE(view()->isOpen());

    BookRack stored(rackPath());
    ASSERT_TRUE(stored.LoadRack());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0)->nCurChapter, 2);
    EXPECT_EQ(stored.at(0)->nChapterCount, 3);
    EXPECT_EQ(stored.at(0)->nFirstLine, firstLine);
}

// Every save of the reader that fails is told in a box naming the file and
// the reason (the fault shim fails each write in the test's folder), and
// the file keeps its old bytes.
TEST_F(ReaderFrameTest, EverySaveThatFailsIsToldWithItsFileAndTheOldFileStays) {
    // Without the shim no write would fail, and the checks below would say nothing about failures.
    ASSERT_TRUE(velmora::test::InjectedFaults::available()) << "the fault shim is not preloaded";
    importAndContinue(writeBook(QStringLiteral("书.txt"), 3, 60));
    // Hiding saves the rack while writing still works, so there are old bytes on disk to compare
    // with at the end. The settings file is written for the same reason.
    m_frame->HideToTray();
    m_frame->ShowFromTray();
    const QByteArray rack = bytesOf(rackPath());
    ASSERT_EQ(rack.size(), 560);
    ASSERT_TRUE(velmora::platform::IniFile(settingsPath()).save());
    const QByteArray settings = bytesOf(settingsPath());
    // The system's own text for a full disk, which is the reason each message must give as its
    // last line.
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // The folder to start the next import in is kept in the program's profile, apart from the
    // settings in the test's folder; its folder is therefore given to the faults as well.
    const QString profile =
        velmora::platform::userProfilePath(QString::fromLatin1(velmora::platform::kReaderProgram));
    // Written before the faults begin: a book the shim emptied is not imported.
    const QString second = writeBook(QStringLiteral("二.txt"), 2, 20);
    // From here to the end of the test writes in these two folders fail, so what happens in
    // between must leave the files untouched.
    const velmora::test::InjectedFaults faults(QStringLiteral("write:*"),
                                               {m_dir.path(), QFileInfo(profile).path()});
    MessageBoxRecorder boxes;

    // A change of style is saved at once, so its failure is told without waiting.
    ReadingStyle larger = view()->readingStyle();
    larger.fontSize += 2;
    view()->setReadingStyle(larger);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().last().text,
              QStringLiteral("设置保存失败：\n") + settingsPath() + u'\n' + full);

    // The book is on the rack in memory; only the folder to start in is lost.
    m_frame->bookrack()->setFileChooser([second] { return second; });
    // The import itself succeeds in memory. Its first failure is that of the folder, told inside
    // the click; the rack's save follows later.
    m_frame->bookrack()->importButton()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().last().text,
              QStringLiteral("导入文件夹没有保存：\n") + profile + u'\n' + full);
    // The bookrack's own save after the import runs from the event loop, a
    // while later, and fails too.
    ASSERT_TRUE(waitUntil([&] { return boxes.shown().size() == 3; }, 2 * SaveThrottle::kDelayMs));
    EXPECT_EQ(boxes.shown().last().parent, m_frame.get());
    EXPECT_EQ(boxes.shown().last().text,
              QStringLiteral("书架保存失败，阅读进度没有保存：\n") + rackPath() + u'\n' + full);
    m_frame->tabs()->setCurrentIndex(CMainFrame::kReadingTab);

    command(CMainFrame::ID_ADD_BOOKMARK)->trigger();
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(boxes.shown().last().text, QStringLiteral("书签保存失败：\n") +
                                             BookmarkStore::pathBeside(rackPath()) + u'\n' + full);
    // A bookmark that was not saved must not be announced as added.
    EXPECT_NE(m_frame->readerStatusBar()->currentMessage(), QStringLiteral("已添加书签"));

    // The save after paging fails as well, and is not told again.
    const long failedWrites = faults.fired();
    command(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    EXPECT_EQ(faults.fired(), failedWrites);  // nothing written inside the command
    ASSERT_TRUE(
        waitUntil([&] { return faults.fired() > failedWrites; }, 2 * SaveThrottle::kDelayMs));
    EXPECT_EQ(boxes.shown().size(), 4);
    // Hiding the window is asked by the user: its save's failure is told.
    m_frame->HideToTray();
    ASSERT_EQ(boxes.shown().size(), 5);
    EXPECT_EQ(boxes.shown().last().text,
              QStringLiteral("书架保存失败，阅读进度没有保存：\n") + rackPath() + u'\n' + full);
    m_frame->ShowFromTray();

    // "退出" says everything it could not save in one box, and still ends.
    command(CMainFrame::ID_APP_EXIT)->trigger();
    EXPECT_TRUE(m_frame->isExiting());
    ASSERT_EQ(boxes.shown().size(), 6);
    EXPECT_EQ(boxes.shown().last().parent, m_frame.get());
    // Two failures in one text, parted by an empty line, the window's place before the bookrack.
    EXPECT_EQ(boxes.shown().last().text,
              QStringLiteral("窗口位置保存失败：\n") + settingsPath() + u'\n' + full +
                  QStringLiteral("\n\n书架保存失败，阅读进度没有保存：\n") + rackPath() + u'\n' +
                  full);
    // After six boxes both files still hold the bytes read before the faults began.
    EXPECT_EQ(bytesOf(rackPath()), rack);
    EXPECT_EQ(bytesOf(settingsPath()), settings);
}

// A real box, not the recorder: the reading goes on while it is up, and the
// saves that keep failing after it are not told again.
TEST_F(ReaderFrameTest, AFailingAutomaticSaveIsToldOnceInABoxThatDoesNotWait) {
    ASSERT_TRUE(velmora::test::InjectedFaults::available()) << "the fault shim is not preloaded";
    importAndContinue(writeBook(QStringLiteral("书.txt"), 3, 200));
    // Hiding and showing again writes the rack once, so there is an old file that the failing
    // saves must leave alone.
    m_frame->HideToTray();
    m_frame->ShowFromTray();
    const QByteArray rack = bytesOf(rackPath());
    bool closedByTimer = false;
    // A way out if the box ran a loop of its own: the calls below would then hang until this timer
    // closes it. It is set to four delays, later than each single wait, and the flag tells that it
    // was needed.
    QTimer::singleShot(4 * SaveThrottle::kDelayMs, m_frame.get(), [this, &closedByTimer] {
        for (QMessageBox* box : m_frame->findChildren<QMessageBox*>()) {
            closedByTimer = true;
            box->close();
        }
    });
    const velmora::test::InjectedFaults faults(QStringLiteral("write:*"), {m_dir.path()});

    view()->OnNextPage();
    // No box yet, because paging only schedules the save; the write is tried later from the event
    // loop.
    EXPECT_EQ(m_frame->findChild<QMessageBox*>(), nullptr);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = m_frame->findChild<QMessageBox*>()) != nullptr; },
                          2 * SaveThrottle::kDelayMs));
    EXPECT_TRUE(box->isVisible());
    // Window modal: it holds off input to its window, yet the code that showed it runs on, and the
    // next page can still be turned from here.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("书架保存失败，阅读进度没有保存：\n") + rackPath() +
                               u'\n' + QString::fromLocal8Bit(std::strerror(ENOSPC)));

    const long failedWrites = faults.fired();
    view()->OnNextPage();
    ASSERT_TRUE(
        waitUntil([&] { return faults.fired() > failedWrites; }, 2 * SaveThrottle::kDelayMs));
    // The second failed save must leave the one box alone, neither adding another nor closing it.
    EXPECT_EQ(m_frame->findChildren<QMessageBox*>().size(), 1);
    EXPECT_FALSE(closedByTimer);
    EXPECT_EQ(bytesOf(rackPath()), rack);
    box->close();
}

TEST_F(ReaderFrameTest, TheBookrackReachesTheDiskSoonAfterAnImportAndAfterPaging) {
    // Reads the file from scratch and returns a copy of its record, since the rack it came from
    // ends with the call. Anything but a loadable file with exactly one book gives no value, which
    // lets the waits below ask again.
    const auto stored = [this]() -> std::optional<FileData> {
        BookRack rack(rackPath());
        return rack.LoadRack() && rack.size() == 1 ? std::optional(*rack.at(0)) : std::nullopt;
    };
    ASSERT_TRUE(m_frame->OpenFile(writeBook(QStringLiteral("书.txt"), 3, 200)));
    ASSERT_TRUE(waitUntil([&] { return stored().has_value(); }, 3000));

    // Neither hidden nor closed: the place read reaches the file by itself.
    for (int page = 0; page < 3; ++page) {
        view()->OnNextPage();
    }
    const int line = view()->readingLine();
    ASSERT_GT(line, 0);
    EXPECT_TRUE(waitUntil([&] { return stored() && stored()->nFirstLine == line; }, 3000));
    command(CVelReaderView::ID_NEXT_CHAPTER)->trigger();
    // Chapter and line are asked for together: a save with the new chapter and the line of the old
    // one would not end the wait.
    EXPECT_TRUE(waitUntil(
        [&] { return stored() && stored()->nCurChapter == 2 && stored()->nFirstLine == 0; }, 3000));
    EXPECT_TRUE(m_frame->isVisible());
}

// A real box, not the recorder: were it run in a loop of its own, the
// opening would not return while it is up.
TEST_F(ReaderFrameTest, AnOpeningsNoticeComesOnceTheBookIsOpenWithoutWaitingForIt) {
    const QString path = writeBook(QStringLiteral("书.txt"), 3, 20);
    // The bracket is never closed, so the rule is no valid pattern. The book must still open,
    // divided by the built-in rules.
    m_frame->chapterRules().setBookRule(bookKeyOfFile(path), path, QStringLiteral("第(章"));
    bool closedByTimer = false;
    // If the opening waited for the box, this timer would close it after three seconds and the
    // flag would show it.
    QTimer::singleShot(3000, m_frame.get(), [&closedByTimer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            closedByTimer = true;
            modal->close();
        }
    });
    ASSERT_TRUE(m_frame->OpenFile(path));
    EXPECT_FALSE(closedByTimer);
    ASSERT_TRUE(view()->isOpen());
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = m_frame->findChild<QMessageBox*>()) != nullptr; }));
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("目录规则无效，本次按内置规则分章")));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);

    // Leaving while it is up; a book handed over afterwards is not opened.
    m_frame->OnAppExit();
    EXPECT_FALSE(view()->isOpen());
    // After the exit has begun, a path is turned away, and the rack keeps its one book.
    EXPECT_FALSE(m_frame->OpenFile(writeBook(QStringLiteral("晚到.txt"), 2, 5)));
    EXPECT_FALSE(view()->isOpen());
    EXPECT_EQ(m_frame->bookrack()->rack().size(), 1);
}

TEST_F(ReaderFrameTest, TheStoredLookIsAppliedAtStartAndChangesAreStored) {
    const QString settings = m_dir.filePath(QStringLiteral("profile.ini"));
    // With nothing stored the default look is reported.
    EXPECT_EQ(ApplicationLook::stored(settings), ApplicationLook::kDefault);
    ASSERT_TRUE(ApplicationLook::change(settings, ApplicationLook::kOffice2007Black));
    EXPECT_EQ(velmora::platform::IniFile(settings).intValue(QStringLiteral("velReader"),
                                                            QStringLiteral("ApplicationLook"), 0),
              ApplicationLook::kOffice2007Black);
    // change() has already applied the look once; the new window has to take it from the file.
    startFrame();
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    // Lightness runs from 0 to 255, so below 100 is a dark window.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    ASSERT_TRUE(ApplicationLook::change(settings, ApplicationLook::kWindows2000));
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("windows"));
    // Style and palette belong to the whole application, not to this window, so the default is put
    // back for the tests that run after this one.
    ApplicationLook::apply(ApplicationLook::kDefault);
}

TEST_F(ReaderFrameTest, AboutBoxShowsTheVersion) {
    QString caption;
    QString text;
    // Set up before the command, because the box keeps trigger() from returning; the function runs
    // once the box is up, reads it and closes it.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        // The texts of its labels are strung together, so one more label with text would fail the
        // comparison.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            text += label->text();
        }
        box->close();
    });
    command(CMainFrame::ID_APP_ABOUT)->trigger();
    EXPECT_EQ(caption, QStringLiteral("关于 velReader"));
    EXPECT_EQ(text, QStringLiteral("velReader，1.0 版"));
}

TEST_F(ReaderFrameTest, SortEntriesOnlyMarkTheChoiceAndNewFolderOnlySaysSo) {
    importAndContinue(writeBook(QStringLiteral("书.txt"), 3, 5));
    ChapterPane* pane = m_frame->chapterPaneContents();
    ASSERT_NE(pane, nullptr);
    const auto chapterTitles = [this] {
        QStringList titles;
        const QTreeWidgetItem* root = m_frame->chapterTree()->topLevelItem(0);
        for (int k = 0; root && k < root->childCount(); ++k) {
            titles.append(root->child(k)->text(0));
        }
        return titles;
    };
    const QStringList before = chapterTitles();
    ASSERT_EQ(before, (QStringList{titleOf(1), titleOf(2), titleOf(3)}));

    QStringList ids;
    for (QAction* entry : pane->sortMenu()->actions()) {
        ids.append(entry->objectName());
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("id145"), QStringLiteral("id146"),
                                QStringLiteral("id147"), QStringLiteral("id148")}));
    EXPECT_EQ(pane->sortMenu()->title(), QStringLiteral("排序"));
    // Triggers each entry in turn. The mark must move to it, so that exactly one is checked, the
    // button must take over its icon, and the order of the chapters must not change.
    for (const QString& id : ids) {
        auto* entry = pane->findChild<QAction*>(id);
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        EXPECT_EQ(pane->currentSort(), entry);
        int marked = 0;
        for (QAction* other : pane->sortMenu()->actions()) {
            marked += other->isChecked() ? 1 : 0;
        }
        EXPECT_EQ(marked, 1);
        EXPECT_EQ(pane->sortButton()->icon().cacheKey(), entry->icon().cacheKey());
        EXPECT_EQ(chapterTitles(), before);
    }
    EXPECT_EQ(m_frame->chapterTree()->contextMenuPolicy(), Qt::CustomContextMenu);

    MessageBoxRecorder boxes;
    auto* newFolder = pane->findChild<QAction*>(QStringLiteral("id143"));
    ASSERT_NE(newFolder, nullptr);
    newFolder->trigger();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("新建文件夹..."));
    // The command shows its message and leaves the chapter list as it was.
    EXPECT_EQ(chapterTitles(), before);
}

TEST_F(ReaderFrameTest, NavigationPaneShowsTheHomeFoldersAndACalendar) {
    NavigationPane* navigation = m_frame->navigationPane();
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->windowTitle(), QStringLiteral("快捷方式"));
    EXPECT_EQ(m_frame->dockWidgetArea(navigation), Qt::LeftDockWidgetArea);
    EXPECT_EQ(m_frame->dockWidgetArea(m_frame->chapterPane()), Qt::LeftDockWidgetArea);
    ASSERT_EQ(navigation->pages()->count(), 2);
    EXPECT_EQ(navigation->pages()->itemText(0), QStringLiteral("文件夹"));
    EXPECT_EQ(navigation->pages()->itemText(1), QStringLiteral("日历"));
    EXPECT_EQ(navigation->folderModel()->filePath(navigation->folderTree()->rootIndex()),
              QDir::homePath());
    // Without QDir::Files in the filter the model lists folders alone.
    EXPECT_FALSE(navigation->folderModel()->filter() & QDir::Files);

    // The calendar is made when its page is first opened, and only once.
    EXPECT_EQ(navigation->calendar(), nullptr);
    navigation->pages()->setCurrentIndex(1);
    QCalendarWidget* calendar = navigation->calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->parentWidget(), navigation->pages()->widget(1));
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_TRUE(calendar->isGridVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    // The pane widens to the calendar as it did when the calendar was there from the start.
    EXPECT_TRUE(waitUntil(
        [&] { return navigation->width() >= calendar->minimumSizeHint().width(); }, 2000));
    navigation->pages()->setCurrentIndex(0);
    // Leaving the page and coming back must find the same calendar; the count under the pane shows
    // that no second one was made.
    navigation->pages()->setCurrentIndex(1);
    EXPECT_EQ(navigation->calendar(), calendar);
    EXPECT_EQ(navigation->findChildren<QCalendarWidget*>().size(), 1);
}

TEST_F(ReaderFrameTest, SettingsDialogClosesWithEitherButtonAndChangesNothing) {
    const QString settings = m_dir.filePath(QStringLiteral("profile.ini"));
    // Removed first, so a write by the dialog, even of unchanged values, would show as a new file.
    QFile::remove(settings);
    for (const QString& button : {QStringLiteral("id1"), QStringLiteral("id2")}) {
        QString caption;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            caption = dialog->windowTitle();
            auto* push = dialog->findChild<QPushButton*>(button);
            ASSERT_NE(push, nullptr);
            push->click();
        });
        QAction* open = command(CMainFrame::ID_SETTINGS);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->objectName(), QStringLiteral("id32784"));
        open->trigger();
        EXPECT_EQ(caption, QStringLiteral("设置"));
        // The dialog is gone once trigger() has returned, whichever button was used.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_FALSE(QFile::exists(settings));

    // Reachable from the toolbar's context menu.
    std::unique_ptr<QMenu> menu(m_frame->createPopupMenu());
    EXPECT_TRUE(menu->actions().contains(command(CMainFrame::ID_SETTINGS)));
}

TEST_F(ReaderFrameTest, SettingsApplyAtOnceAreStoredAndComeBackAfterARestart) {
    importAndContinue(writeBook(QStringLiteral("书.txt"), 2, 60));
    withSettingsDialog(
        [&](CSettingsDlg& dialog) {
            dialog.findChild<QSpinBox*>(QStringLiteral("FontSize"))->setValue(21);
            auto* scheme = dialog.findChild<QComboBox*>(QStringLiteral("ColorScheme"));
            // Entries are found by the value they carry, not by their place or text, so a new
            // order in the list does not matter.
            scheme->setCurrentIndex(scheme->findData(int(ReadingStyle::Scheme::Night)));
            auto* spacing = dialog.findChild<QComboBox*>(QStringLiteral("LineSpacing"));
            spacing->setCurrentIndex(spacing->findData(150));
            dialog.findChild<QSpinBox*>(QStringLiteral("SideMargin"))->setValue(4);
            dialog.findChild<QSpinBox*>(QStringLiteral("ScrollSpeed"))->setValue(25);
            // Applied while the dialog is open.
            EXPECT_EQ(view()->readingStyle(),
                      (ReadingStyle{21, ReadingStyle::Scheme::Night, 150, {}, 4, 25}));
            // The speed is in steps per second: 25 give an interval of 1000 / 25 = 40 ms.
            EXPECT_EQ(view()->scrollTimer().interval(), 40);
            EXPECT_EQ(view()->document()->rootFrame()->frameFormat().leftMargin(),
                      view()->readingStyle().sideMarginPixels());
            EXPECT_EQ(view()->palette().color(QPalette::Base), QColor(30, 32, 36));
        },
        QStringLiteral("id1"));
    EXPECT_EQ(storedSetting(QStringLiteral("FontSize")), 21);
    // The scheme is stored as the number of its enumerator, and Night is 2.
    EXPECT_EQ(storedSetting(QStringLiteral("ColorScheme")), 2);
    EXPECT_EQ(storedSetting(QStringLiteral("LineSpacing")), 150);
    EXPECT_EQ(storedSetting(QStringLiteral("SideMargin")), 4);
    EXPECT_EQ(storedSetting(QStringLiteral("ScrollSpeed")), 25);

    // Cancel brings back the style the dialog started with, also in the file.
    withSettingsDialog(
        [&](CSettingsDlg& dialog) {
            // The size is shown at 30 while the dialog is open; the cancelling button must take
            // both the view and the file back to 21.
            dialog.findChild<QSpinBox*>(QStringLiteral("FontSize"))->setValue(30);
            EXPECT_EQ(view()->readingStyle().fontSize, 30);
        },
        QStringLiteral("id2"));
    EXPECT_EQ(view()->readingStyle().fontSize, 21);
    EXPECT_EQ(storedSetting(QStringLiteral("FontSize")), 21);

    // The keys store the size too.
    m_frame->activateWindow();
    // Key events go to the widget with the focus in the active window, so both are seen to before
    // the key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Minus, Qt::ControlModifier);
    // Ctrl and minus takes the size from 21 to 20 and stores it at once, without the dialog.
    EXPECT_EQ(storedSetting(QStringLiteral("FontSize")), 20);

    startFrame();
    // The restart brings back the values of the dialog together with the 20 set by the key.
    EXPECT_EQ(view()->readingStyle(),
              (ReadingStyle{20, ReadingStyle::Scheme::Night, 150, {}, 4, 25}));
    EXPECT_EQ(view()->scrollSpeed(), 25);
    EXPECT_EQ(view()->palette().color(QPalette::Base), QColor(30, 32, 36));
}

TEST_F(ReaderFrameTest, TheBodysFontFamilyIsOneWithChineseCharactersAndLastsAcrossStarts) {
    importAndContinue(writeBook(QStringLiteral("书.txt"), 2, 30));
    // The font of a style with nothing set is what the view must show before a family is chosen
    // and again after the choice is undone.
    const QFont classic = ReadingStyle().bodyFont();
    EXPECT_EQ(view()->document()->defaultFont(), classic);
    const QString chosen = QStringLiteral("Noto Sans CJK SC");
    withSettingsDialog(
        [&](CSettingsDlg& dialog) {
            auto* families = dialog.findChild<QComboBox*>(QStringLiteral("FontFamily"));
            ASSERT_NE(families, nullptr);
            // The first entry stands for the classic face and carries an empty name.
            EXPECT_EQ(families->currentData().toString(), QString());  // the classic face
            EXPECT_GE(families->findData(QStringLiteral("Noto Serif CJK SC")), 0);
            EXPECT_LT(families->findData(QStringLiteral("DejaVu Sans")), 0);  // no Chinese
            // Every name is shown whole in the list, each in its own face.
            for (int k = 1; k < families->count(); ++k) {
                // Starts at 1, as entry 0 is no family of its own. The width is measured in each
                // entry's own font, since the same name can be wider in another face.
                const QFont face = families->itemData(k, Qt::FontRole).value<QFont>();
                EXPECT_GE(families->view()->minimumWidth(),
                          QFontMetrics(face).horizontalAdvance(families->itemText(k)))
                    << families->itemText(k).toStdString();
            }
            families->setCurrentIndex(families->findData(chosen));
            EXPECT_EQ(view()->document()->defaultFont().families().first(), chosen);
        },
        QStringLiteral("id1"));
    EXPECT_EQ(velmora::platform::IniFile(settingsPath())
                  .value(QStringLiteral("velReader"), QStringLiteral("FontFamily")),
              chosen);

    startFrame();
    EXPECT_EQ(view()->readingStyle().fontFamily, chosen);
    EXPECT_EQ(view()->document()->defaultFont().families().first(), chosen);
    // The family alone changes; the size in points is that of the classic face.
    EXPECT_EQ(view()->document()->defaultFont().pointSizeF(), classic.pointSizeF());

    // Back to the classic face: the look and the settings file as before.
    withSettingsDialog(
        [&](CSettingsDlg& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("FontFamily"))->setCurrentIndex(0);
        },
        QStringLiteral("id1"));
    EXPECT_EQ(view()->document()->defaultFont(), classic);
    // Choosing the classic face removes the key instead of storing an empty name.
    EXPECT_FALSE(velmora::platform::IniFile(settingsPath())
                     .contains(QStringLiteral("velReader"), QStringLiteral("FontFamily")));
}

TEST_F(ReaderFrameTest, TheWindowsPlaceAndPaneLayoutComeBackAfterExit) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Kept 40 pixels below the screen's width and height, so that a small screen does not force
    // another size on the window. It also differs from 1000 by 700, so a restored size can be told
    // from the default.
    const QSize size(std::min(screen.width() - 40, 760), std::min(screen.height() - 40, 540));
    m_frame->resize(size);
    m_frame->addDockWidget(Qt::RightDockWidgetArea, m_frame->chapterPane());
    m_frame->navigationPane()->hide();
    command(CMainFrame::ID_APP_EXIT)->trigger();

    // Passing true leaves out the helper's own resize, which would cover up the stored size.
    startFrame(true);
    EXPECT_EQ(m_frame->size(), size);
    EXPECT_EQ(m_frame->dockWidgetArea(m_frame->chapterPane()), Qt::RightDockWidgetArea);
    EXPECT_FALSE(m_frame->navigationPane()->isVisible());
    EXPECT_TRUE(m_frame->chapterPane()->isVisible());

    // A place on no screen (a monitor since unplugged) is not used.
    QByteArray geometry = m_frame->saveGeometry();
    {
        // Overwrites one rectangle, the four 32-bit numbers after the first eight bytes, and
        // leaves the rest of the saved geometry as it was. It stays well formed and fails only by
        // its place, 5,000 pixels beyond the screen.
        QDataStream out(&geometry, QIODevice::ReadWrite);
        out.device()->seek(8);  // past the magic number and the version
        out << QRect(screen.right() + 5000, screen.bottom() + 5000, size.width(), size.height());
    }
    velmora::platform::IniFile settings(settingsPath());
    settings.setValue(QStringLiteral("velReader"), QStringLiteral("WindowGeometry"),
                      QString::fromLatin1(geometry.toBase64()));
    ASSERT_TRUE(settings.save().ok);
    startFrame(true);
    // This is the window's own default, since the helper does not resize here.
    EXPECT_EQ(m_frame->size(), QSize(1000, 700));
    // The pane layout is used all the same.
    EXPECT_EQ(m_frame->dockWidgetArea(m_frame->chapterPane()), Qt::RightDockWidgetArea);
}

TEST_F(ReaderFrameTest, ASecondCopyHandsItsFilesToThisOneAndEnds) {
    // This process takes the guard first, so the program started below finds it held and is the
    // second copy.
    ASSERT_TRUE(velmora::web::CheckSingleInstance(QString::fromUtf16(velmora::web::kReaderGuard)));
    m_frame->connectSingleInstance(*velmora::web::SingleInstanceGuard::current());
    // Minimized beforehand, so the checks at the end show that the files handed over also brought
    // the window up.
    m_frame->showMinimized();
    const QString first = writeBook(QStringLiteral("第一个.txt"), 2, 10);
    const QString gone = m_dir.filePath(QStringLiteral("没了.txt"));
    const QString path = writeBook(QStringLiteral("第二个.txt"), 2, 10);
    MessageBoxRecorder boxes;

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velReader"),
                 {first, gone, path});
    ASSERT_TRUE(second.waitForStarted());
    // Waits with events running, because the window in this process has to take the paths while
    // the other program ends.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // The second copy may end before its files are opened here, so the last path is waited for on
    // its own.
    ASSERT_TRUE(
        waitUntil([&] { return view()->isOpen() && view()->book()->path() == path; }, 10000));
    const BookRack& rack = m_frame->bookrack()->rack();
    ASSERT_EQ(rack.size(), 2);
    EXPECT_EQ(rack.at(0)->path(), first);
    ASSERT_EQ(boxes.shown().size(), 1);
    // The missing file in the middle is told by this window, not by the copy that was given it,
    // and does not keep the third from opening.
    EXPECT_TRUE(boxes.shown().first().text.endsWith(gone));
    EXPECT_EQ(m_frame->tabs()->currentIndex(), CMainFrame::kReadingTab);
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_FALSE(m_frame->isMinimized());
}

// The program itself, started with private folders of its own and ended by a
// signal as a session's end does.
class ReaderProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are private to the test, so the program finds neither a bookrack nor
        // settings of the person running it.
        ASSERT_TRUE(m_folders.isValid());
        m_rackPath = m_folders.rackPath();
        m_profilePath = m_folders.profilePath();
        m_bookPath = m_folders.path(QStringLiteral("长篇.txt"));
        QFile book(m_bookPath);
        ASSERT_TRUE(book.open(QIODevice::WriteOnly));
        book.write(bookBytes(4, 80));
    }

    // Starts `velReader BOOK` and waits until it has opened the book.
    void startReader() {
        // Environment, book and handling of the standard error are taken here, so a test sets them
        // before it calls this.
        m_reader = std::make_unique<ReaderProcess>(m_folders.environment(m_environment),
                                                   QStringList{m_bookPath}, m_errors);
        ASSERT_TRUE(m_reader->waitUntilAnswering(m_folders.socketPath()));
    }

    // Sends `signalNumber` and waits for the program to end with `exitCode`.
    void endReader(int signalNumber, int exitCode = 0) {
        // Checks for a normal exit, which a process killed by the signal itself would not have:
        // the program must catch the signal and leave on its own.
        ASSERT_TRUE(m_reader->endBy(signalNumber));
        EXPECT_TRUE(m_reader->exitedNormallyWith(exitCode))
            << "exit status " << m_reader->exitStatus() << ", code " << m_reader->exitCode();
    }

    // Keeps the bookrack and the settings under `root` (data/, config/).
    void keepFilesUnder(const QString& root) {
        m_folders.keepFilesUnder(root);
        // The two paths are copies made in SetUp(), so they are fetched again once the folders
        // have moved.
        m_rackPath = m_folders.rackPath();
        m_profilePath = m_folders.profilePath();
    }

    // A rack holding the book at chapter 3, and the settings of SetUp.
    void writeRackAndProfile() {
        FileData record = FileData::forImport(m_bookPath);
        record.nChapterCount = 4;
        record.nCurChapter = 3;
        ASSERT_TRUE(m_folders.writeRack({record}));
        ASSERT_TRUE(m_folders.writeProfile());
    }

    ReaderFolders m_folders;
    QString m_rackPath;
    QString m_profilePath;
    QString m_bookPath;
    // The environment the reader starts from, before the folders are set.
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<ReaderProcess> m_reader;
    // Whether the reader's standard error is read by the test.
    ReaderProcess::Errors m_errors = ReaderProcess::Errors::Forwarded;
};

TEST_F(ReaderProcessTest, EachEndingSignalWritesTheBookImportedByThisRun) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // Removed before each signal, or the rack left by the one before would already hold the
        // book and nothing would prove that this run wrote it.
        QFile::remove(m_rackPath);
        startReader();
        endReader(signalNumber);

        BookRack stored(m_rackPath);
        ASSERT_TRUE(stored.LoadRack());
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.at(0)->path(), m_bookPath);
        EXPECT_EQ(stored.at(0)->nChapterCount, 4);
        // A book just imported and not paged is stored at its first chapter and first line.
        EXPECT_EQ(stored.at(0)->nCurChapter, 1);
        EXPECT_EQ(stored.at(0)->nFirstLine, 0);
    }
}

TEST_F(ReaderProcessTest, SigtermKeepsTheStoredPositionOfTheOpenedBook) {
    {
        BookRack rack(m_rackPath);
        FileData record = FileData::forImport(m_bookPath);
        record.nChapterCount = 4;
        record.nCurChapter = 3;
        record.nFirstLine = 7;
        rack.add(record);
        // The folder of the rack is made here, as the program has not run yet and SaveRack() needs
        // a place to write to.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(m_rackPath).path()));
        ASSERT_TRUE(rack.SaveRack());
    }
    startReader();
    endReader(SIGTERM);

    BookRack stored(m_rackPath);
    ASSERT_TRUE(stored.LoadRack());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0)->nCurChapter, 3);
    EXPECT_EQ(stored.at(0)->nFirstLine, 7);
    EXPECT_EQ(stored.at(0)->bJoined, 0);
    // Two of four equal chapters lie before chapter 3, which is 0.5, and the seven lines read in
    // it bring the value above that. The record written above sets no progress.
    EXPECT_GT(stored.at(0)->fProgress, 0.5f);  // worked out for chapter 3 when opened
}

// A disk that is full, or fails every write, when the reader leaves at the
// session's end: the bookrack and the settings keep their old bytes, and the
// reader says what it could not save on the standard error and in its exit
// status (nobody is there to answer a box).
TEST_F(ReaderProcessTest, AnExitThatCannotSaveKeepsTheOldFilesAndSaysSo) {
    // The first pass lets the fault shim fail the writes, the second fills a small file system.
    // Both must end in the same messages and the same exit status.
    for (const bool realDisk : {false, true}) {
        SCOPED_TRACE(realDisk ? "full disk" : "failing writes");
        std::optional<velmora::test::SmallFileSystem> disk;
        if (realDisk) {
            disk.emplace(256 * 1024);
            // Where the file system cannot be mounted, the second pass is left out with a note and
            // does not fail the test.
            if (!disk->isMounted()) {
                std::cout << "no small file system to fill (run as root): "
                          << disk->whyNot().toStdString() << '\n';
                continue;
            }
            keepFilesUnder(disk->path());
        }
        writeRackAndProfile();
        const QByteArray rack = bytesOf(m_rackPath);
        const QByteArray profile = bytesOf(m_profilePath);
        const QStringList folders{QFileInfo(m_rackPath).path(), QFileInfo(m_profilePath).path()};
        // Rack and settings are written and noted while there is still room. Only then is the disk
        // filled or the fault switched on, so the old files are whole.
        const QStringList before = entriesOf(folders);
        if (realDisk) {
            ASSERT_TRUE(disk->fill());
        } else {
            // The faults go into the environment of the reader alone; the test's own reads and
            // writes are not touched.
            velmora::test::addFileFaults(m_environment, QStringLiteral("write:*"), folders);
        }
        // Set before the start, so that the messages are kept for standardError().
        m_errors = ReaderProcess::Errors::Kept;
        startReader();
        // The signal must still end it normally, but with code 1, as something was not saved.
        endReader(SIGTERM, 1);

        const QString errors = m_reader->standardError();
        const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
        EXPECT_TRUE(errors.contains(QStringLiteral("velReader: 书架保存失败，阅读进度没有保存： ") +
                                    m_rackPath + u' ' + full))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("velReader: 窗口位置保存失败： ") +
                                    m_profilePath + u' ' + full))
            << errors.toStdString();
        EXPECT_EQ(bytesOf(m_rackPath), rack);
        EXPECT_EQ(bytesOf(m_profilePath), profile);
        // The same names as before: a temporary file left by a failed save would show up here.
        EXPECT_EQ(entriesOf(folders), before);
        // Takes the shim out again, so that in the second pass the full disk is the only reason a
        // write fails.
        m_environment.remove(QStringLiteral("LD_PRELOAD"));
        m_environment.remove(QStringLiteral("VELMORA_FAULT"));
    }
}

// The news panel and the update check wait on a resolver that never answers;
// the program still ends at once and writes the bookrack. Qt itself would
// wait for its unfinished lookups, for good.
TEST_F(ReaderProcessTest, SigtermDoesNotWaitForANameLookup) {
    ASSERT_FALSE(velmora::test::stalledResolverLibrary().isEmpty());
    QFile profile(m_profilePath);
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // The site is given by a host name, so reaching it needs a lookup. The profile must be there
    // before the program starts.
    profile.write(
        "[server]\nsite_root=" + QString::fromUtf16(velmora::test::kNamedSiteRoot).toUtf8() + '\n');
    profile.close();
    // Put into the environment before the start, like the profile, since the program takes it over
    // when it is launched.
    velmora::test::stallNameLookups(m_environment);
    startReader();
    velmora::test::spinFor(1000);  // past the start-up update check

    // Sends the signal itself instead of through endReader(), so that the time allowed for the
    // exit is set here: three seconds, while the lookups never finish.
    ASSERT_EQ(::kill(static_cast<pid_t>(m_reader->pid()), SIGTERM), 0);
    ASSERT_TRUE(m_reader->waitForExit(3000));
    EXPECT_TRUE(m_reader->exitedNormallyWithZero());
    BookRack stored(m_rackPath);
    ASSERT_TRUE(stored.LoadRack());
    ASSERT_EQ(stored.size(), 1);
    // Leaving quickly must not cost the save: the book opened in this run is in the file.
    EXPECT_EQ(stored.at(0)->path(), m_bookPath);
}

TEST(ReaderStatusBarTest, TheBookNamePaneElidesLongNamesAndTipsThemWhole) {
    ReaderStatusBar bar;
    // Wide enough for the two short names, which must appear uncut.
    bar.resize(900, 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    ElidedLabel* pane = bar.bookNamePane();

    // The second name looks like markup. Pane and tooltip must show it letter for letter and not
    // as bold text.
    for (const QString& name : {QStringLiteral("山林"), QStringLiteral("<b>粗")}) {
        SCOPED_TRACE(name.toStdString());
        bar.setBookName(name);
        EXPECT_EQ(pane->text(), name);
        EXPECT_EQ(tooltipShows(pane->toolTip()), name);
    }

    const QString longName = longChineseName(60);
    bar.setBookName(longName);
    EXPECT_EQ(pane->toolTip(), longName);
    const QString shown = pane->text();
    // The cut name is the beginning of the whole one and an ellipsis, so without its last
    // character it must be a prefix.
    ASSERT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
    const QString start = shown.chopped(1);
    EXPECT_GT(start.size(), 2);
    EXPECT_TRUE(longName.startsWith(start)) << shown.toStdString();
    // A character outside the basic plane takes two units; a cut between them would leave the
    // first one alone at the end.
    EXPECT_FALSE(start.back().isHighSurrogate());
    // Measured with the pane's own font, the text and its ellipsis fit the space inside the frame.
    EXPECT_LE(pane->fontMetrics().horizontalAdvance(shown), pane->contentsRect().width());

    // A wider pane shows more of the name.
    pane->setFixedWidth(pane->width() + 120);
    const QString wider = pane->text();
    EXPECT_GT(wider.size(), shown.size());
    EXPECT_TRUE(wider.endsWith(u'…'));
    EXPECT_TRUE(longName.startsWith(wider.chopped(1)));

    // A closed book leaves a blank pane without a tooltip.
    bar.setBookName(QStringLiteral(" "));
    // The blank is what the window sets when no book is open, and the tooltip of the long name
    // must not outlast it.
    EXPECT_EQ(pane->text(), QStringLiteral(" "));
    EXPECT_TRUE(pane->toolTip().isEmpty());
}

}  // namespace
