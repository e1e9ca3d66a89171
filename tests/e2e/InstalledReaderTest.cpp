// The installed reader as a user meets it: a book opened from the command
// line, a page turned, the program quit from its tray menu and started again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "e2e/InstalledProgram.h"
#include "support/Wait.h"
#include "velreader/rack/BookRack.h"

using velmora::test::waitUntil;

namespace {

const QString kReaderProgram = QStringLiteral("velReader");
const QString kReaderIconTitle = QStringLiteral("velReader");

// A book of one long chapter: many pages to turn.
QByteArray bookText() {
    QString text = QStringLiteral("第一章 出发\r\n");
    for (int line = 1; line <= 400; ++line) {
        text += QStringLiteral("第%1行，路还很长，我们慢慢走。\r\n").arg(line);
    }
    return text.toUtf8();
}

class InstalledReaderTest : public DesktopSession {
protected:
    void SetUp() override {
        DesktopSession::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        book = folders.path("cache") + QStringLiteral("/远行.txt");
        QFile file(book);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bookText());
    }

    // The main window once the book is open in it.
    QString mainWindow(const InstalledProgram& program) const {
        for (const QString& title : xdotool.visibleWindowTitles(program.pid())) {
            if (title.startsWith(QStringLiteral("Velmora小说阅读器 - "))) {
                return window(program, title);
            }
        }
        return {};
    }

    // Quits through the tray menu's last item, "退出".
    void quitFromTray(InstalledProgram& program) {
        const QString icon = window(program, kReaderIconTitle);
        ASSERT_FALSE(icon.isEmpty());
        const qsizetype before = xdotool.visibleWindowTitles(program.pid()).size();
        ASSERT_TRUE(xdotool.click(icon, 3));
        ASSERT_TRUE(waitUntil(
            [&] { return xdotool.visibleWindowTitles(program.pid()).size() > before; }, 10000));
        ASSERT_TRUE(xdotool.key({QStringLiteral("Up"), QStringLiteral("Return")}));
        ASSERT_TRUE(program.waitForExit());
        EXPECT_TRUE(program.exitedNormallyWithZero()) << program.errors().toStdString();
    }

    // The stored record of the book.
    FileData stored() const {
        BookRack rack(folders.path("data") + QStringLiteral("/velmora/velreader/bookrack.rack"));
        EXPECT_TRUE(rack.LoadRack());
        EXPECT_EQ(rack.size(), 1);
        return rack.size() == 1 ? *rack.at(0) : FileData();
    }

    QString book;
};

}  // namespace

TEST_F(InstalledReaderTest, APageTurnedIsWhereTheNextStartOpens) {
    auto program = start(kReaderProgram, {book});
    ASSERT_TRUE(waitUntil([&] { return !mainWindow(*program).isEmpty(); }, 30000))
        << program->errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !window(*program, kReaderIconTitle).isEmpty(); }, 10000));
    // Keys go to the window under the pointer (no window manager).
    ASSERT_TRUE(xdotool.click(mainWindow(*program), 1));
    ASSERT_TRUE(xdotool.key({QStringLiteral("Next"), QStringLiteral("Next")}));
    velmora::test::spinFor(500);
    quitFromTray(*program);
    const FileData turned = stored();
    EXPECT_EQ(turned.path(), book);
    EXPECT_EQ(turned.nCurChapter, 1);
    EXPECT_GT(turned.nFirstLine, 0);
    expectAllEnded();

    program = start(kReaderProgram, {book});
    ASSERT_TRUE(waitUntil([&] { return !mainWindow(*program).isEmpty(); }, 30000))
        << program->errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !window(*program, kReaderIconTitle).isEmpty(); }, 10000));
    quitFromTray(*program);
    const FileData again = stored();
    EXPECT_EQ(again.nCurChapter, turned.nCurChapter);
    EXPECT_EQ(again.nFirstLine, turned.nFirstLine);
    expectAllEnded();
}
