/*
 * Checks that showing a Simplified book in Traditional characters changes the display alone. An
 * entry of the conversion menu switches the view, chapter tree, tab title and bookmark list, while
 * byte positions and stored bookmark words stay those of the file. The choice is kept per book in
 * profile.ini, so the test restarts the frame on the same folder to see it return, then picks the
 * original text to see it forgotten.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>

#include "shared/platform/IniFile.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/MappedLibraries.h"
#include "text/TestBooks.h"
#include "velreader/frame/BookmarkPane.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/rack/BookmarkStore.h"
#include "velreader/view/CVelReaderView.h"
#include "velreader/view/CViewTree.h"

using velmora::test::bookBytes;

namespace {

class ConversionFrameTest : public ::testing::Test {
protected:
    // The book is written but not opened, so a test can look at the state before any text is
    // shown.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        startFrame();
        m_path = m_dir.filePath(QStringLiteral("简体书.txt"));
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bookBytes(4, 120));
    }

    void startFrame() {
        // Destroys the old frame before building the next. Assigning alone would construct the new
        // one while the old still had the same rack and settings files in use.
        m_frame.reset();
        CMainFrame::Options options;
        options.rackPath = m_dir.filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = m_dir.filePath(QStringLiteral("profile.ini"));
        options.versionCheck = false;
        options.hotKey = false;
        m_frame = std::make_unique<CMainFrame>(options);
        m_frame->resize(1000, 700);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    // Triggers the entry with exactly this text. It returns void because FAIL can only be used in
    // such functions.
    void choose(const QString& entryText) {
        QMenu* menu = m_frame->conversionMenu();
        // The menu is never popped up here, so the signal is sent by hand for entries that are
        // filled in or updated on it.
        emit menu->aboutToShow();
        for (QAction* entry : menu->actions()) {
            if (entry->text() == entryText) {
                entry->trigger();
                return;
            }
        }
        FAIL() << "no entry " << entryText.toStdString();
    }

    CVelReaderView* view() const { return m_frame->readingView(); }
    // Counts from 0, so treeTitle(2) is chapter 3. Pending titles are finished first, or the row
    // might still show its earlier text.
    QString treeTitle(int k) const {
        view()->finishTreeTitles();
        return m_frame->chapterTree()->topLevelItem(0)->child(k)->text(0);
    }
    // Gives 1 or 0 for this one book, not a total: the key is made from its file. Each call opens
    // the settings file anew.
    int storedConversions() const {
        return velmora::platform::IniFile(m_dir.filePath(QStringLiteral("profile.ini")))
                       .contains(QStringLiteral("velReaderDisplay"),
                                 QString::fromLatin1(BookmarkStore::keyOfFile(m_path)))
                   ? 1
                   : 0;
    }

    // Declared before the frame, so the folder is removed after the frame that uses it is gone.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(ConversionFrameTest, TraditionalDisplayKeepsPositionsAndFindsWhatItShows) {
    velmora::web::MessageBoxRecorder boxes;
    // The library check that follows looks at the whole process, so it also relies on no earlier
    // test in the same run having left OpenCC loaded.
    ASSERT_TRUE(m_frame->OpenFile(m_path));
    // OpenCC is opened with the first book shown converted, not before.
    EXPECT_FALSE(velmora::test::isLibraryMapped(QStringLiteral("libopencc.so")));
    view()->ShowChapter(2);
    view()->scrollLines(30);
    // Noted before the switch, away from the chapter's start, so that a view thrown back to the
    // top would be noticed.
    const qint32 top = view()->topByte();
    const int line = view()->readingLine();
    const QString writtenText = view()->toPlainText();

    choose(QStringLiteral("繁體中文"));
    EXPECT_TRUE(velmora::test::isLibraryMapped(QStringLiteral("libopencc.so")));
    EXPECT_EQ(view()->conversion(), QStringLiteral("s2t.json"));
    const QString shown = view()->toPlainText();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("\n第2章 標題2\n正文2-1，這是一行用來測試翻頁的文字。")));
    // These texts convert one character to one character, so equal length shows that nothing was
    // lost or added.
    EXPECT_EQ(shown.size(), writtenText.size());
    EXPECT_EQ(treeTitle(2), QStringLiteral("第3章 標題3"));
    EXPECT_EQ(m_frame->tabs()->tabText(CMainFrame::kReadingTab), QStringLiteral("第2章 標題2"));
    // The place and everything stored from it are those of the original text.
    EXPECT_EQ(view()->topByte(), top);
    EXPECT_EQ(view()->readingLine(), line);
    ASSERT_TRUE(m_frame->bookmarkPane()->AddBookmark());
    EXPECT_EQ(m_frame->bookmarkPane()->marks().front().byte, top);
    // Its words are kept as the book writes them and listed as shown.
    EXPECT_TRUE(m_frame->bookmarkPane()->marks().front().text.contains(QStringLiteral("这是")));
    // Looks the row up on each call, since the restart below replaces the frame and its pane.
    const auto listed = [&] { return m_frame->bookmarkPane()->list()->item(0)->text(); };
    EXPECT_TRUE(listed().contains(QStringLiteral("這是")));
    EXPECT_TRUE(listed().contains(QStringLiteral("標題2")));

    // Found as shown (Traditional) though the book is written in Simplified.
    view()->FindNext(QStringLiteral("標題4"));
    // The search began in chapter 2, so the hit also shows that it goes on into later chapters.
    EXPECT_EQ(view()->book()->nCurChapter, 4);
    EXPECT_EQ(view()->textCursor().selectedText(), QStringLiteral("標題4"));
    // Stored while the frame is still running, not just when it closes.
    EXPECT_EQ(storedConversions(), 1);

    // Kept for the book across starts; "原文" forgets it.
    startFrame();
    ASSERT_TRUE(m_frame->OpenFile(m_path));
    EXPECT_EQ(view()->conversion(), QStringLiteral("s2t.json"));
    EXPECT_TRUE(view()->toPlainText().contains(QStringLiteral("標題")));
    choose(QStringLiteral("原文（不转换）"));
    EXPECT_TRUE(view()->toPlainText().contains(QStringLiteral("标题")));
    // The same mark, listed again in the book's own words: the conversion never went into what was
    // stored.
    EXPECT_TRUE(listed().contains(QStringLiteral("这是")));
    EXPECT_EQ(treeTitle(2), QStringLiteral("第3章 标题3"));
    EXPECT_EQ(storedConversions(), 0);
    // None of the steps, the restart included, may have put up a message box.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

}  // namespace
