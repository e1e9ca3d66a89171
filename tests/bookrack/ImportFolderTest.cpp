/*
 * Checks which folder the import dialog of the bookrack page opens in: the home folder at first,
 * then the folder of the last successful import, even after the page is built anew, and home again
 * once that folder is gone. Rack file and books share one temporary directory per test. Imports go
 * through a stub chooser that returns a path at once, while the folder is read by opening the real
 * dialog and cancelling it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "shared/web/MessageBoxRecorder.h"
#include "velreader/bookrack/CMainPageView.h"

using velmora::web::MessageBoxRecorder;

namespace {

class ImportFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        makePage();
    }

    // A new page stands for the next start of the program.
    void makePage() {
        // The old page is destroyed before the next is constructed, so two pages never work on the
        // same rack file at once.
        m_page.reset();
        m_page = std::make_unique<CMainPageView>(m_dir.filePath(QStringLiteral("bookrack.rack")));
        m_page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    }

    QString book(const QString& folder, const QString& fileName) {
        EXPECT_TRUE(QDir(m_dir.path()).mkpath(folder));
        QFile file(m_dir.filePath(folder + u'/' + fileName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text\r\n");
        return file.fileName();
    }

    void importThroughChooser(const QString& path) {
        m_page->setFileChooser([path] { return path; });
        m_page->importButton()->click();
    }

    // Clicks "import" with the real file dialog and reports the folder it
    // opened in, then cancels it.
    std::string dialogFolder() {
        QString folder = QStringLiteral("(no file dialog)");
        // The click below blocks in the dialog's own event loop, so the probe is queued first and
        // runs inside that loop; reject() then lets the click return.
        QTimer::singleShot(0, m_page.get(), [&folder] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                folder = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        m_page->setFileChooser({});
        m_page->importButton()->click();
        return folder.toStdString();
    }

    // Declared before the page, so the directory is removed only after the page is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<CMainPageView> m_page;
};

TEST_F(ImportFolderTest, TheDialogOpensInTheLastImportsFolderElseAtHome) {
    const std::string home = QDir::homePath().toStdString();
    EXPECT_EQ(dialogFolder(), home);

    const QString first = book(QStringLiteral("书库/武侠"), QStringLiteral("山林.txt"));
    importThroughChooser(first);
    ASSERT_EQ(m_page->rack().size(), 1);
    const std::string folder = QFileInfo(first).absolutePath().toStdString();
    EXPECT_EQ(dialogFolder(), folder);
    makePage();
    EXPECT_EQ(dialogFolder(), folder);

    // Neither a cancelled import nor a refused one moves it.
    MessageBoxRecorder boxes;
    importThroughChooser(m_dir.filePath(QString(130, QChar(0x4e66)) + QStringLiteral(".txt")));
    ASSERT_EQ(boxes.shown().size(), 1);  // too long for the record
    m_page->setFileChooser([] { return std::nullopt; });
    m_page->importButton()->click();
    EXPECT_EQ(dialogFolder(), folder);

    // Removing the parent 书库 takes the remembered 书库/武侠 with it.
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("书库"))).removeRecursively());
    EXPECT_EQ(dialogFolder(), home);
}

}  // namespace
