/*
 * Runs the reader's main window on books written to a temporary folder and checks what comes out
 * in the reading view, the chapter tree, the encoding menu and the file of chosen encodings. A
 * test writes bytes, opens the path through the frame, then reads the result back through the
 * helpers of the fixture. The menu helpers emit the menu's opening signal before they look at it,
 * and the stored choice is read from disk, not from the window's memory. Message boxes go to a
 * recorder, so a test can demand an exact text or none at all. The later tests cover files without
 * readable text and a book that is one long line.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>
#include <utility>
#include <vector>

#include "frame/ReaderFrameFixture.h"
#include "shared/platform/Gb18030.h"
#include "shared/web/MessageBoxRecorder.h"
#include "text/EncodedBooks.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/frame/EncodingMenu.h"
#include "velreader/rack/BookFile.h"
#include "velreader/rack/EncodingStore.h"
#include "velreader/view/CVelReaderView.h"
#include "velreader/view/CViewTree.h"

using velmora::test::encodedWithIconv;

namespace {

// Adds to the window fixture the helpers that write a book, work the encoding menu and read
// results back. They go through m_frame at each call, so they stay usable after startFrame() has
// replaced the window.
class EncodingFrameTest : public ReaderFrameFixture {
protected:
    // Checks with EXPECT because gtest's ASSERT macros need a function that returns void; the path
    // comes back even after a failed check. The QFile closes as the function returns, so the bytes
    // are on disk before the caller opens the book.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // The menu as the user opens it: its entries' texts, the checked one
    // marked with a star.
    QStringList menuEntries() const {
        QMenu* menu = m_frame->encodingMenu();
        // No popup appears in the test, so the signal Qt sends before a menu opens is emitted by
        // hand, and the slots connected to it run before the entries are read.
        emit menu->aboutToShow();
        QStringList entries;
        for (const QAction* entry : menu->actions()) {
            if (!entry->isSeparator()) {
                entries.append(entry->text() +
                               (entry->isChecked() ? QStringLiteral("*") : QString()));
            }
        }
        return entries;
    }

    // Triggers the entry whose text matches exactly. The star that menuEntries() adds is not part
    // of the text, but the detected name is: the automatic entry of a Big5 book is "自动检测（Big5）".
    void choose(const QString& text) {
        QMenu* menu = m_frame->encodingMenu();
        emit menu->aboutToShow();
        for (QAction* entry : menu->actions()) {
            if (entry->text() == text) {
                entry->trigger();
                return;
            }
        }
        // FAIL() returns from this helper only; the test that called it runs on and ends as
        // failed.
        FAIL() << "no entry " << text.toStdString();
    }

    // Has the view finish the titles before they are read from the tree. A tree without a root
    // item gives an empty list.
    QStringList treeTitles() const {
        view()->finishTreeTitles();
        QStringList titles;
        const QTreeWidgetItem* root = m_frame->chapterTree()->topLevelItem(0);
        for (int k = 0; root && k < root->childCount(); ++k) {
            titles.append(root->child(k)->text(0));
        }
        return titles;
    }

    // Loads a store of its own from the file beside the bookrack, so a choice held only in the
    // window's memory would not pass. The result is empty when nothing is kept for the book.
    QByteArray storedEncoding(const QString& path) const {
        EncodingStore store(
            EncodingStore::pathBeside(m_dir.filePath(QStringLiteral("bookrack.rack"))));
        store.load();
        return store.encodingFor(bookKeyOfFile(path), path);
    }

    CVelReaderView* view() const { return m_frame->readingView(); }
};

// Books as Taiwan and Hong Kong readers have them, and UTF-16 without a
// mark, open in the window with their chapters and their text.
TEST_F(EncodingFrameTest, BooksInEveryChineseEncodingOpenWithTheirChapters) {
    using namespace velmora::test;
    // Catches the boxes from here to the end of the test, so the last check can demand that no
    // opening raised one.
    velmora::web::MessageBoxRecorder boxes;
    struct Case {
        const char* encoding;
        QString text;
        QStringList titles;
        // The name the menu shows, which can differ from the one iconv takes: "BIG5" goes in,
        // "Big5" is expected.
        QString detected;
    };
    for (const Case& c : {
             // The first element names its type so that the list's type can be deduced; the braces
             // after it then convert to Case.
             Case{"BIG5", traditionalBook(), traditionalTitles(), QStringLiteral("Big5")},
             {"BIG5-HKSCS", hongKongBook(), hongKongTitles(), QStringLiteral("Big5-HKSCS")},
             {"UTF-16LE", simplifiedBook(), simplifiedTitles(), QStringLiteral("UTF-16LE")},
             {"UTF-16BE", traditionalBook(), traditionalTitles(), QStringLiteral("UTF-16BE")},
             {"GB18030", simplifiedBook(), simplifiedTitles(), QStringLiteral("GB18030")},
         }) {
        // Named after its encoding, as in "BIG5.txt", so each case is a book with a path of its
        // own.
        const QString path = write(QString::fromLatin1(c.encoding) + QStringLiteral(".txt"),
                                   encodedWithIconv(c.text, c.encoding));
        ASSERT_TRUE(m_frame->OpenFile(path)) << c.encoding;
        EXPECT_EQ(view()->book()->nChapterCount, c.titles.size()) << c.encoding;
        EXPECT_EQ(treeTitles(), c.titles) << c.encoding;
        view()->ShowChapter(2);
        const QStringList lines = c.text.split(QStringLiteral("\r\n"));
        // Chapters count from 1 and the titles from 0, so chapter 2 is titles.at(1). The view must
        // start with an empty line, that title and the line that follows it in the source, joined
        // by "\n" where the source has "\r\n".
        const qsizetype second = lines.indexOf(c.titles.at(1));
        EXPECT_TRUE(view()->toPlainText().startsWith(QStringLiteral("\n") + lines.at(second) +
                                                     u'\n' + lines.at(second + 1)))
            << c.encoding;
        // The star on the first entry shows that the encoding was detected, not chosen.
        EXPECT_EQ(menuEntries().first(), QStringLiteral("自动检测（%1）*").arg(c.detected))
            << c.encoding;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// "编码" reads the book again in the encoding chosen, keeps the choice for
// the book across starts, and "自动检测" forgets it.
TEST_F(EncodingFrameTest, AChosenEncodingReadsTheBookAgainAndIsKeptForIt) {
    using namespace velmora::test;
    velmora::web::MessageBoxRecorder boxes;
    const QString path =
        write(QStringLiteral("台灣.txt"), encodedWithIconv(traditionalBook(), "BIG5"));
    // In the same encoding but with two characters more in front, so the two books differ in
    // content as well as in name.
    const QString other =
        write(QStringLiteral("另一本.txt"),
              encodedWithIconv(QStringLiteral("續集") + traditionalBook(), "BIG5"));
    ASSERT_TRUE(m_frame->OpenFile(path));
    EXPECT_EQ(menuEntries(), (QStringList{QStringLiteral("自动检测（Big5）*"),
                                          QStringLiteral("UTF-8"), QStringLiteral("GB18030"),
                                          QStringLiteral("Big5"), QStringLiteral("Big5-HKSCS"),
                                          QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE")}));
    // Kept whole, to compare with the text after the return to automatic detection.
    const QString right = view()->toPlainText();
    ASSERT_TRUE(right.contains(QStringLiteral("那一年的冬天來得特別早")));

    choose(QStringLiteral("GB18030"));
    ASSERT_TRUE(view()->book());
    // The bytes are still Big5, so read as GB18030 they give other characters and the known
    // sentence is gone, while the same book stays open.
    EXPECT_EQ(view()->book()->path(), path);
    EXPECT_FALSE(view()->toPlainText().contains(QStringLiteral("那一年的冬天")));
    EXPECT_TRUE(menuEntries().contains(QStringLiteral("GB18030*")));
    // The automatic entry goes on naming what was detected; only its mark has moved to the choice.
    EXPECT_EQ(menuEntries().first(), QStringLiteral("自动检测（Big5）"));
    EXPECT_EQ(storedEncoding(path), QByteArray("GB18030"));
    EXPECT_EQ(storedEncoding(other), QByteArray());

    // Kept for this book only, across starts.
    startFrame();
    // The other book comes first: a choice kept for the whole window instead of for one book would
    // garble it here.
    ASSERT_TRUE(m_frame->OpenFile(other));
    EXPECT_TRUE(view()->toPlainText().contains(QStringLiteral("那一年的冬天來得特別早")));
    ASSERT_TRUE(m_frame->OpenFile(path));
    EXPECT_FALSE(view()->toPlainText().contains(QStringLiteral("那一年的冬天")));
    EXPECT_TRUE(menuEntries().contains(QStringLiteral("GB18030*")));

    // The text has no star, since GB18030 is the checked entry at this point.
    choose(QStringLiteral("自动检测（Big5）"));
    EXPECT_EQ(view()->toPlainText(), right);
    EXPECT_EQ(menuEntries().first(), QStringLiteral("自动检测（Big5）*"));
    // Going back to automatic removes the stored choice rather than storing the detected name.
    EXPECT_EQ(storedEncoding(path), QByteArray());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A file with nothing to read never joins the bookrack, whether it comes
// through "导入小说" or the command line; the user is told why.
TEST_F(EncodingFrameTest, AFileWithoutTextIsRefusedAtImport) {
    velmora::web::MessageBoxRecorder boxes;
    CMainPageView* page = m_frame->bookrack();
    struct Case {
        QString name;
        QByteArray bytes;
    };
    for (const Case& c : {
             // Four ways to hold no text: no bytes, white space only, zero bytes, and 0xFF, a byte
             // that occurs in neither UTF-8 nor GB18030.
             Case{QStringLiteral("空.txt"), QByteArray()},
             {QStringLiteral("空白.txt"), QByteArray("  \r\n\t\r\n\r\n")},
             {QStringLiteral("零.txt"), QByteArray(4096, '\0')},
             {QStringLiteral("乱码.txt"), QByteArray(4096, '\xFF')},
         }) {
        const QString path = write(c.name, c.bytes);
        // Takes the place of the file dialog, so a click on the import button gets this path at
        // once.
        page->setFileChooser([path] { return path; });
        page->importButton()->click();
        EXPECT_FALSE(m_frame->OpenFile(path));
        EXPECT_EQ(page->rack().size(), 0) << c.name.toStdString();
        const QString message =
            QStringLiteral("《%1》没有可读的文字，未导入。").arg(c.name.chopped(4));
        // One box from the import button and one from OpenFile(). The title in the message is the
        // file name less its four characters ".txt". ASSERT, because at(0) and at(1) need both.
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown().at(0).text, message);
        EXPECT_EQ(boxes.shown().at(1).text, message);
        // Empties the recorder so that the count of two holds for the next file too.
        boxes.clear();
    }
    // One letter after blank lines is enough to be a book, and the count of 1 shows that the
    // refused files left no row behind.
    EXPECT_TRUE(m_frame->OpenFile(write(QStringLiteral("一字.txt"), "\r\n\r\n  x")));
    EXPECT_EQ(page->rack().size(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A book without a single line break is shown, cut into lines, and pages
// like any other; its place comes back when it is opened again.
TEST_F(EncodingFrameTest, ABookOfOneLongLineIsShownAndPaged) {
    velmora::web::MessageBoxRecorder boxes;
    QString line;
    // The number makes each sentence different. "第0句话没有换行，一直写下去，" has 15 characters and takes 29
    // bytes in GB18030, two for each but the digit.
    for (int k = 0; line.size() < 300 * 1000; ++k) {
        line += QStringLiteral("第%1句话没有换行，一直写下去，").arg(k);
    }
    const QString path = write(QStringLiteral("一行.txt"), velmora::platform::toGb18030(line));
    // Small pieces, so that a few hundred lines cross many of them.
    view()->setPieceSizes(16 * 1024, 2 * 1024);
    // Opened after the piece sizes are set, so they hold from the first layout on.
    ASSERT_TRUE(m_frame->OpenFile(path));
    EXPECT_EQ(view()->book()->nChapterCount, 1);
    EXPECT_EQ(treeTitles().size(), 1);
    EXPECT_TRUE(view()->toPlainText().startsWith(QStringLiteral("第0句话没有换行")));
    EXPECT_GT(view()->linesPerPage(), 5);
    const qint32 top = view()->topByte();
    for (int k = 0; k < 200; ++k) {
        view()->OnNextPage();
    }
    const qint32 paged = view()->topByte();
    EXPECT_GT(paged, top);
    // Line by line on through the pieces the view lays out a few at a time:
    // the text never jumps when they move along, each step is one line.
    qint32 before = view()->topByte();
    view()->scrollLines(1);
    const qint32 oneLine = view()->topByte() - before;
    ASSERT_GT(oneLine, 0);
    for (int k = 0; k < 400; ++k) {
        before = view()->topByte();
        view()->scrollLines(1);
        const qint32 step = view()->topByte() - before;
        // Digits take one byte and less width than the two-byte Chinese characters, so lines of
        // equal width differ a little in bytes; hence the slack of four. A step of zero or less
        // would mean that the text stood still or jumped back.
        ASSERT_TRUE(step > 0 && step <= oneLine + 4) << "step " << k << ": " << step;
    }
    // Every reading position brings back its own line.
    std::vector<std::pair<int, qint32>> places;
    for (int k = 0; k < 40; ++k) {
        // Two steps move 97 - 41 = 56 lines on, so the forty places spread over about 1,120 lines
        // and are reached from both directions.
        view()->scrollLines(k % 2 == 0 ? 97 : -41);
        places.emplace_back(view()->readingLine(), view()->topByte());
    }
    for (const auto& [readingLine, topByte] : places) {
        view()->restoreReadingLine(readingLine);
        // The byte at the top is the measure here, since it does not depend on how reading lines
        // are numbered.
        EXPECT_EQ(view()->topByte(), topByte) << "reading line " << readingLine;
    }
    view()->restoreReadingLine(places.front().first);
    for (int k = 0; k < 20; ++k) {
        view()->OnNextPage();
    }
    EXPECT_GT(view()->topByte(), places.front().second);
    const qint32 reached = view()->topByte();
    // The ten characters at the top byte must be in the laid-out text, so the byte position and
    // the pieces on screen agree.
    const QString atTop = view()->lineText(reached, 10);
    EXPECT_EQ(atTop.size(), 10);
    EXPECT_TRUE(view()->toPlainText().contains(atTop));
    view()->CloseBook();
    ASSERT_TRUE(m_frame->OpenFile(path));
    // Closing keeps the place and opening the same path finds it again, exact to the byte.
    EXPECT_EQ(view()->topByte(), reached);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

}  // namespace
