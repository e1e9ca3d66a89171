/*
 * Checks reading aloud in the main window with a fake speech service that logs what it is given. A
 * test opens a book and triggers the command, then calls finishCurrent() to end a sentence, so no
 * sound or waiting is involved. What was spoken is compared with the view's marked text, the
 * current chapter and the command's label. The window can be rebuilt on the same files, which
 * shows where the book opens after an exit.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "shared/web/MessageBoxRecorder.h"
#include "speech/FakeSpeech.h"
#include "text/TestBooks.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/speech/ReadAloud.h"
#include "velreader/view/CVelReaderView.h"

using velmora::test::bodyLine;
using velmora::test::bookBytes;
using velmora::test::FakeSpeech;
using velmora::test::titleOf;

namespace {

// Owns the temporary folder, the speech log and the window. The window is declared last and so
// destroyed first, while the folder and the log it uses still exist.
class ReadAloudFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("书.txt"));
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bookBytes(3, 40));
        file.close();
        startFrame();
    }

    // The old window goes before the new one is built, so the two are never open on the same files
    // together.
    void startFrame() {
        m_frame.reset();
        CMainFrame::Options options;
        options.rackPath = m_dir.filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = m_dir.filePath(QStringLiteral("profile.ini"));
        options.versionCheck = false;
        options.hotKey = false;
        // The frame calls this to make its speech service. It owns the result; m_speech is a plain
        // pointer to it and holds only while that service lives.
        options.speechBackend = [this] {
            auto backend = std::make_unique<FakeSpeech>(m_log);
            m_speech = backend.get();
            return backend;
        };
        m_frame = std::make_unique<CMainFrame>(options);
        m_frame->resize(1000, 700);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    CVelReaderView* view() const { return m_frame->readingView(); }
    QAction* readAloud() const { return m_frame->action(CMainFrame::ID_READ_ALOUD); }
    QString topLine() const { return view()->lineText(view()->topByte(), 100); }

    QTemporaryDir m_dir;
    QString m_path;
    FakeSpeech::Log m_log;
    FakeSpeech* m_speech = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(ReadAloudFrameTest, ReadsFromTheTopLineWithItsSentenceMarkedIntoTheNextChapter) {
    ASSERT_TRUE(m_frame->OpenFile(m_path));
    view()->scrollLines(30);  // the last page of chapter 1
    const QString first = topLine();
    ASSERT_TRUE(first.startsWith(QStringLiteral("正文1-")));

    readAloud()->trigger();
    EXPECT_EQ(readAloud()->text(), QStringLiteral("暂停朗读"));
    ASSERT_FALSE(m_log.spoken.isEmpty());
    EXPECT_EQ(m_log.spoken.first(), first);
    EXPECT_EQ(view()->spokenText(), first);

    // On through the end of chapter 1 into chapter 2, each sentence marked
    // and in view.
    while (m_log.spoken.last() != titleOf(2)) {
        // Bounds the loop should chapter 2 never be reached: at most 40 body lines of chapter 1
        // are left to read.
        ASSERT_LT(m_log.spoken.size(), 60);
        m_speech->finishCurrent();
    }
    // The title was the last sentence spoken; ending it must lead to the first body line of
    // chapter 2.
    m_speech->finishCurrent();
    EXPECT_EQ(m_log.spoken.last(), bodyLine(2, 1));
    EXPECT_EQ(view()->book()->nCurChapter, 2);
    EXPECT_EQ(view()->spokenText(), bodyLine(2, 1));
    EXPECT_TRUE(view()->toPlainText().contains(bodyLine(2, 1)));

    readAloud()->trigger();
    EXPECT_EQ(m_frame->readAloud().state(), ReadAloud::State::Paused);
    EXPECT_EQ(readAloud()->text(), QStringLiteral("继续朗读"));
    readAloud()->trigger();
    m_speech->finishCurrent();
    // Taken after the pause and one more sentence, so it is the sentence being spoken when the
    // program exits.
    const QString reached = m_log.spoken.last();

    // Exit stops the reading; the sentence reached is where the book opens next.
    m_frame->OnAppExit();
    EXPECT_TRUE(m_log.calls.contains(QStringLiteral("cancel")));
    startFrame();
    ASSERT_TRUE(m_frame->OpenFile(m_path));
    EXPECT_EQ(view()->book()->nCurChapter, 2);
    EXPECT_EQ(topLine(), reached);
}

TEST_F(ReadAloudFrameTest, WithoutTheSpeechServiceTheCommandSaysSoAndNothingElseChanges) {
    // Set before the command is triggered, so that the start fails. The place, the label and the
    // mark must then be as they were.
    m_log.available = false;
    ASSERT_TRUE(m_frame->OpenFile(m_path));
    view()->scrollLines(5);
    const qint32 top = view()->topByte();
    velmora::web::MessageBoxRecorder boxes;
    readAloud()->trigger();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("无法朗读：没有语音服务"));
    EXPECT_EQ(m_frame->readAloud().state(), ReadAloud::State::Stopped);
    EXPECT_EQ(readAloud()->text(), QStringLiteral("朗读"));
    EXPECT_TRUE(view()->spokenText().isEmpty());
    EXPECT_EQ(view()->topByte(), top);
}

}  // namespace
