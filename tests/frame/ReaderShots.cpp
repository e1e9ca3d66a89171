// Saves pictures of the reader's bookmarks, chapter rules, Traditional
// display and reading aloud for the documentation:
//   velreader_shots OUT_FOLDER
// writes velreader-bookmarks.png, velreader-chapter-rules.png,
// velreader-traditional.png and velreader-read-aloud.png there. Runs on the
// offscreen platform with private HOME and XDG folders; reading aloud goes
// to a silent stand-in for the speech service.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "speech/FakeSpeech.h"
#include "support/Wait.h"
#include "velreader/frame/BookmarkPane.h"
#include "velreader/frame/CChapterRuleDlg.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/frame/NavigationPane.h"
#include "velreader/speech/ReadAloud.h"
#include "velreader/view/CVelReaderView.h"

namespace {

const QStringList kTitles = {QStringLiteral("山雨欲来"), QStringLiteral("夜渡黄河"),
                             QStringLiteral("客栈风波"), QStringLiteral("旧友重逢"),
                             QStringLiteral("长安月色"), QStringLiteral("书院夜谈")};

const QStringList kParagraphs = {
    QStringLiteral(
        "　　天色将晚，城外的官道上只剩下一辆马车。车夫把斗笠压得很低，时不时回头看一眼车厢，"
        "像是怕里面的人睡着了，又像是怕里面的人醒着。"),
    QStringLiteral("　　“还有多远？”车厢里的人问。"),
    QStringLiteral(
        "　　“过了前面那座石桥，再走二十里就到了。”车夫答道，“只是这雨，怕是要下一夜。”"),
    QStringLiteral(
        "　　风从河面上吹过来，带着潮湿的泥土气味。远处的村子亮起了几盏灯，狗叫声一阵紧似一阵，"
        "仿佛有什么东西正从黑暗里慢慢走近。"),
    QStringLiteral(
        "　　他掀开车帘，看见路边的柳树在风里乱舞，心里忽然想起十年前离开长安的那个晚上。"
        "那时候他还年轻，以为天下没有走不到的地方。"),
    QStringLiteral(
        "　　马车在石桥前停了下来。桥头站着一个撑伞的书生，青衫已经湿了半边，却笑得十分从容。"),
};

// A novel of a few chapters; `bracketed` writes its titles as 【n】 (which
// the built-in rule does not know).
QByteArray sampleBook(bool bracketed) {
    QString text = QStringLiteral("长安夜雨\r\n作者：佚名\r\n\r\n");
    // One numeral for each entry of kTitles, as the loop indexes both with `c`; a seventh title
    // needs a seventh numeral.
    const QString numbers = QStringLiteral("一二三四五六");
    for (int c = 0; c < kTitles.size(); ++c) {
        // For c = 1 this writes 【2】夜渡黄河 when bracketed and 第二章 夜渡黄河 otherwise.
        text += bracketed ? QStringLiteral("【%1】%2\r\n").arg(c + 1).arg(kTitles.at(c))
                          : QStringLiteral("第%1章 %2\r\n").arg(numbers.at(c)).arg(kTitles.at(c));
        // Four rounds of the six paragraphs make 24 a chapter, text enough for main() to scroll
        // into.
        for (int round = 0; round < 4; ++round) {
            for (const QString& paragraph : kParagraphs) {
                text += paragraph + QStringLiteral("\r\n");
            }
        }
    }
    return text.toUtf8();
}

QString writeBook(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // Opened without QIODevice::Text, so the bytes land as given, CRLF included. A failure ends
    // the program through qFatal, and callers can use the returned path unchecked.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write the sample book");
    }
    return path;
}

// Finds the entry by its exact visible text. If none matches, nothing is triggered and the display
// stays as it was, so the names passed in must follow the menu's wording.
void chooseScript(CMainFrame& frame, const QString& name) {
    for (QAction* entry : frame.conversionMenu()->actions()) {
        if (entry->text() == name) {
            entry->trigger();
        }
    }
}

bool save(QWidget& widget, const QString& path) {
    // Lets pending layout and repaint events run first, or the picture could show the state before
    // the last change.
    QApplication::processEvents();
    const bool saved = widget.grab().save(path);
    qInfo("%s %s", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    // Declared first and so destroyed last, after the frame and the application that keep their
    // files in it.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(name, home.path().toUtf8());
    }
    // Both this and the folders must be set before QApplication is constructed, which picks its
    // platform there. A platform the caller has already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Checked after QApplication has taken its own options (such as -platform) out of argv, so
    // argv[1] is the folder even when those come first.
    if (argc < 2) {
        qCritical("usage: velreader_shots OUT_FOLDER");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    // The factory below captures both by reference, so they stand before the frame and outlive it.
    velmora::test::FakeSpeech::Log speech;
    velmora::test::FakeSpeech* backend = nullptr;
    CMainFrame::Options options;
    options.rackPath = home.filePath(QStringLiteral("bookrack.rack"));
    options.settingsPath = home.filePath(QStringLiteral("profile.ini"));
    options.versionCheck = false;
    options.hotKey = false;
    // The frame gets ownership of the backend; the raw pointer kept here lets main() finish
    // sentences by hand. It stays null until the frame calls this factory.
    options.speechBackend = [&] {
        auto made = std::make_unique<velmora::test::FakeSpeech>(speech);
        backend = made.get();
        return made;
    };
    auto frame = std::make_unique<CMainFrame>(options);
    frame->resize(1100, 720);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get())) {
        qCritical("the window was not shown");
        return 1;
    }
    CVelReaderView* view = frame->readingView();
    bool ok = true;

    // Bookmarks: three places of the book, the list beside the text.
    const QString book = writeBook(home, QStringLiteral("长安夜雨.txt"), sampleBook(false));
    frame->OpenFile(book);
    frame->navigationPane()->hide();
    // Each pair is a chapter and the lines to scroll down from its start: {4, 14} marks a place 14
    // lines into chapter 4.
    for (const auto& [chapter, lines] : {std::pair{2, 6}, std::pair{4, 14}, std::pair{6, 3}}) {
        view->ShowChapter(chapter);
        view->scrollLines(lines);
        frame->bookmarkPane()->AddBookmark();
    }
    frame->bookmarkDock()->show();
    frame->bookmarkPane()->JumpTo(1);
    // `&=` does not short-circuit, so one picture that fails to save does not keep the later ones
    // from being tried.
    ok &= save(*frame, out.filePath(QStringLiteral("velreader-bookmarks.png")));
    frame->bookmarkDock()->hide();

    // Traditional display of the same page.
    view->ShowChapter(2);
    chooseScript(*frame, QStringLiteral("繁體中文"));
    view->finishTreeTitles();
    ok &= save(*frame, out.filePath(QStringLiteral("velreader-traditional.png")));
    // Back to the unconverted text, or the pictures that follow would show Traditional characters
    // too.
    chooseScript(*frame, QStringLiteral("原文（不转换）"));

    // Reading aloud: the sentence being said is marked.
    view->ShowChapter(4);
    frame->action(CMainFrame::ID_READ_ALOUD)->trigger();
    // Ends up to four sentences in turn, so that the mark has moved on from the first one when the
    // picture is taken. Without a backend the loop does nothing and the picture is still taken.
    for (int k = 0; k < 4 && backend; ++k) {
        backend->finishCurrent();
    }
    ok &= save(*frame, out.filePath(QStringLiteral("velreader-read-aloud.png")));
    frame->StopReadingAloud();

    // The rule preview of a book whose titles the built-in rule misses.
    const QString bracketed = writeBook(home, QStringLiteral("括号标题.txt"), sampleBook(true));
    frame->OpenFile(bracketed);
    // Takes the text of the book just opened, so OpenFile() has to come first. The dialog is a
    // local with the frame as its parent: it is destroyed before `frame`, which therefore never
    // deletes it.
    CChapterRuleDlg dialog(view->bookDocument().text(), QString(), false, {}, frame.get());
    // show() and not exec(), which would block here until the dialog closed and leave nobody to
    // fill it in.
    dialog.show();
    // Matches a line starting with digits in these brackets, such as 【2】夜渡黄河 from
    // sampleBook(true).
    dialog.ruleBox()->setCurrentText(QStringLiteral("^【\\d+】"));
    dialog.previewButton()->click();
    // The preview goes on after click() returns. The result of the wait is not looked at: after
    // ten seconds the picture is taken as the dialog stands.
    velmora::test::waitUntil([&] { return !dialog.isPreviewing(); }, 10000);
    ok &= save(dialog, out.filePath(QStringLiteral("velreader-chapter-rules.png")));
    dialog.reject();

    frame->OnAppExit();
    // 0 when all four pictures were saved, 1 when one or more were not; 2 is kept for wrong usage.
    return ok ? 0 : 1;
}
