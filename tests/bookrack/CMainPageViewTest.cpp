/*
 * Drives a shown bookrack page through its import button, its row buttons and its public calls,
 * then checks the list, the stored rack, the bookmarks and the signals. BookrackPageTest keeps the
 * rack file and the books in a temporary folder, and makePage() plays a restart: the old page
 * saves its rack when destroyed and the new one loads it. Chooser functions and recorded message
 * boxes stand in for modal windows, except in dialogFolder(), which opens the real file dialog.
 * Row numbers follow from two orders: an import goes to the top row but to the end of the rack,
 * and a restart lists the rack from its start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "bookrack/LongNames.h"
#include "bookrack/RackClicks.h"
#include "shared/controls/CHeaderCtrlCn.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/Wait.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/rack/BookmarkStore.h"

using velmora::test::clickRackButton;
using velmora::test::longChineseName;
using velmora::test::tooltipShows;
using velmora::test::waitUntil;
using velmora::web::MessageBoxRecorder;

namespace {

// A case starts with an empty rack, since its folder is new. Record pointers belong to the rack of
// the current page, so they have to be looked up again after makePage().
class BookrackPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        makePage();
    }

    void makePage() {
        // The old page must be gone before the new one is built, because it saves the rack in
        // going. With the assignment below alone, the new page would load the file first and miss
        // what the old one had still to write.
        m_page.reset();
        m_page = std::make_unique<CMainPageView>(rackPath());
        m_page->resize(900, 500);
        m_page->show();
        // Clicks on row buttons and grabs of painted cells need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    }

    QString rackPath() const { return m_dir.filePath(QStringLiteral("bookrack.rack")); }

    // The text is the same for each name, so books made here differ only in their paths. The
    // folder must exist already; the overload below creates it.
    QString book(const QString& fileName) {
        const QString path = m_dir.filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\r\n\xb5\xda\x31\xd5\xc2\r\ntext\r\n");
        return path;
    }

    // A book of its own text, unlike every other.
    QString book(const QString& fileName, const QByteArray& text) {
        const QString path = m_dir.filePath(fileName);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\r\n\xb5\xda\x31\xd5\xc2\r\n" + text + "\r\n");
        return path;
    }

    // Takes the whole way of a click on the import button, where ImportBook() skips the choice of
    // a file. An empty path stands for a cancelled dialog. The chooser stays installed until
    // another one replaces it.
    void importThroughDialog(const std::optional<QString>& path) {
        m_page->setFileChooser([path] { return path; });
        m_page->importButton()->click();
    }

    QString cell(int row, int column) const { return m_page->list()->GetItemText(row, column); }

    // Gives the first record with exactly this path, or null. With two records of one path it
    // cannot tell them apart, so such a case has to go by rack index.
    FileData* recordOf(const QString& path) const {
        for (qsizetype i = 0; i < m_page->rack().size(); ++i) {
            if (m_page->rack().at(i)->path() == path) {
                return m_page->rack().at(i);
            }
        }
        return nullptr;
    }
    // The rows' names from the top.
    QStringList rowNames() const {
        QStringList names;
        for (int row = 0; row < m_page->list()->GetItemCount(); ++row) {
            names.append(cell(row, 0));
        }
        return names;
    }
    static Bookmark aMark() {
        return {120, 4, QStringLiteral("一句"), QStringLiteral("2026-01-02 03:04:05")};
    }

    // The record a continueReading signal names, or null.
    FileData* openedRecord(const QList<QVariant>& arguments) const {
        return m_page->rack().find(arguments.at(0).value<BookRack::RecordId>());
    }

    // Declared before the page and so destroyed after it: the page still saves its rack into this
    // folder on its way out.
    QTemporaryDir m_dir;
    std::unique_ptr<CMainPageView> m_page;
};

TEST_F(BookrackPageTest, ImportedBooksShowAtTheTopUntilTheNextStart) {
    EXPECT_EQ(m_page->list()->GetItemCount(), 0);
    EXPECT_EQ(m_page->list()->GetColumnCount(), 4);

    // The three names also show what a row makes of the suffix: .txt is cut off in either case of
    // letters, while "a.text" keeps its whole name.
    importThroughDialog(book(QStringLiteral("first.txt")));
    importThroughDialog(book(QStringLiteral("second.TXT")));
    importThroughDialog(book(QStringLiteral("a.text")));
    importThroughDialog(std::nullopt);                                 // cancelled
    importThroughDialog(m_dir.filePath(QStringLiteral("first.txt")));  // duplicate

    // Three rows, not five: the cancelled import adds nothing, and the repeated one neither adds a
    // row nor moves "first" up from the bottom.
    ASSERT_EQ(m_page->list()->GetItemCount(), 3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("《a.text》"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("《second》"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("《first》"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("1/1"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("0.00%"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("继续阅读|移除"));
    EXPECT_EQ(m_page->list()->GetCell(2, 3)->nType, velmora::controls::kCellButtonList);
    EXPECT_EQ(m_page->list()->GetCell(2, 3)->clrText, QColor(255, 0, 0));

    ASSERT_TRUE(m_page->SaveRack());
    // A stored record takes 560 bytes and the file holds nothing else, so three books make 1680.
    EXPECT_EQ(QFileInfo(rackPath()).size(), 3 * 560);
    makePage();
    ASSERT_EQ(m_page->list()->GetItemCount(), 3);
    // After the restart the rows follow the rack, to which imports were appended, so the order is
    // the reverse of the one above.
    EXPECT_EQ(cell(0, 0), QStringLiteral("《first》"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("《second》"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("《a.text》"));
}

TEST_F(BookrackPageTest, PathTooLongForTheRecordIsRefused) {
    MessageBoxRecorder boxes;
    // Makes 5 + 130 + 4 = 139 characters. No such file is created, and still the message has to be
    // the one about the length.
    const QString longPath =
        QStringLiteral("/tmp/") + QString(130, QChar(0x4e66)) + QStringLiteral(".txt");
    EXPECT_EQ(m_page->ImportBook(longPath), nullptr);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().text.startsWith(QStringLiteral("文件路径太长")));
    EXPECT_EQ(m_page->list()->GetItemCount(), 0);
    EXPECT_EQ(m_page->rack().size(), 0);
}

TEST_F(BookrackPageTest, ContinueReadingHandsTheRowsRecordOn) {
    FileData* first = m_page->ImportBook(book(QStringLiteral("first.txt")));
    FileData* second = m_page->ImportBook(book(QStringLiteral("second.txt")));
    QSignalSpy opened(m_page.get(), &CMainPageView::continueReading);
    // Row 1 is the first book, as the second import went in above it. Row and rack index are thus
    // swapped here, and a mix-up of the two would hand on the wrong record.
    ASSERT_TRUE(clickRackButton(*m_page, 1, QStringLiteral("继续阅读")));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(openedRecord(opened.first()), first);
    ASSERT_TRUE(clickRackButton(*m_page, 0, QStringLiteral("继续阅读")));
    EXPECT_EQ(openedRecord(opened.last()), second);
}

// Two records of one path (a hand-made or damaged rack): each row stands for
// its own record, before and after the other one is removed.
TEST_F(BookrackPageTest, RowsOfRecordsWithTheSamePathStayApart) {
    const QString path = book(QStringLiteral("twice.txt"));
    m_page.reset();  // it writes its own rack on the way out
    {
        BookRack written(rackPath());
        for (const qint32 chapter : {2, 4}) {
            FileData record = FileData::forImport(path);
            record.nCurChapter = chapter;
            record.nChapterCount = 5;
            written.add(record);
        }
        ASSERT_TRUE(written.SaveRack());
    }
    makePage();
    ASSERT_EQ(m_page->list()->GetItemCount(), 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("2/5"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("4/5"));
    // Kept across the removal below: the remaining record has to stay at the same address, not
    // just hold the same values.
    const FileData* first = m_page->rack().at(0);

    MessageBoxRecorder boxes;
    boxes.setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(clickRackButton(*m_page, 1, QStringLiteral("移除")));
    ASSERT_EQ(m_page->rack().size(), 1);
    EXPECT_EQ(m_page->rack().at(0), first);
    EXPECT_EQ(m_page->rack().at(0)->nCurChapter, 2);

    // Changing the record and refreshing shows that the remaining row is still tied to this record
    // after the other one went.
    m_page->rack().at(0)->nCurChapter = 3;
    m_page->RefreshRows();
    ASSERT_EQ(m_page->list()->GetItemCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("3/5"));
    QSignalSpy opened(m_page.get(), &CMainPageView::continueReading);
    ASSERT_TRUE(clickRackButton(*m_page, 0, QStringLiteral("继续阅读")));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(openedRecord(opened.first()), first);

    // The last row goes as well, and the rack is empty.
    boxes.setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(clickRackButton(*m_page, 0, QStringLiteral("移除")));
    EXPECT_EQ(m_page->rack().size(), 0);
    EXPECT_EQ(m_page->list()->GetItemCount(), 0);
}

TEST_F(BookrackPageTest, RemoveAsksFirstAndRefusesTheOpenBook) {
    m_page->ImportBook(book(QStringLiteral("first.txt")));
    FileData* second = m_page->ImportBook(book(QStringLiteral("second.txt")));
    MessageBoxRecorder boxes;

    boxes.setNextAnswer(QMessageBox::No);
    ASSERT_TRUE(clickRackButton(*m_page, 0, QStringLiteral("移除")));
    // The row asked about is the second book, which is on top. Answering No must leave both rack
    // and list alone.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("确认将《second》从书架中移除？"));
    EXPECT_EQ(boxes.shown().first().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(boxes.shown().first().caption.isEmpty());
    EXPECT_EQ(m_page->rack().size(), 2);
    EXPECT_EQ(m_page->list()->GetItemCount(), 2);

    // The open book stays.
    const FileData openCopy = *second;
    m_page->setOpenBookQuery([&openCopy] { return &openCopy; });
    boxes.clear();
    ASSERT_TRUE(clickRackButton(*m_page, 0, QStringLiteral("移除")));
    // The single box is the refusal itself: for an open book the question is not even asked.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("文件已经打开，请先关闭阅读再移除"));
    EXPECT_EQ(m_page->rack().size(), 2);

    // Without a query no book counts as open. This also drops the lambda that refers to the local
    // copy.
    m_page->setOpenBookQuery({});
    boxes.clear();
    boxes.setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(clickRackButton(*m_page, 0, QStringLiteral("移除")));
    ASSERT_EQ(m_page->rack().size(), 1);
    EXPECT_EQ(m_page->rack().at(0)->name(), QStringLiteral("first"));
    ASSERT_EQ(m_page->list()->GetItemCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("《first》"));
}

TEST_F(BookrackPageTest, RowsShowTheCurrentPositionWhenRefreshed) {
    FileData* record = m_page->ImportBook(book(QStringLiteral("first.txt")));
    record->nCurChapter = 3;
    record->nChapterCount = 5;
    record->fProgress = 0.4567f;
    // Writing to the record does not touch the list; the row keeps its old text until
    // RefreshRows() reads the record again.
    EXPECT_EQ(cell(0, 1), QStringLiteral("1/1"));
    m_page->RefreshRows();
    EXPECT_EQ(cell(0, 1), QStringLiteral("3/5"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("45.67%"));
}

TEST_F(BookrackPageTest, StoredRecordsLoadAsTheyAreAndATrailingPartIsDropped) {
    // Chapter 0 lies below the 1 a new import starts with. It has to come back as 0/5, neither
    // raised nor refused.
    m_page->ImportBook(book(QStringLiteral("first.txt")))->nCurChapter = 0;
    m_page->rack().at(0)->nChapterCount = 5;
    ASSERT_TRUE(m_page->SaveRack());
    m_page.reset();  // saves again on the way out
    QFile rack(rackPath());
    ASSERT_TRUE(rack.open(QIODevice::Append));
    // One byte more makes 561, a whole record and the start of another. Loading keeps the whole
    // one, and the next save brings the file back to 560.
    rack.write("x");
    rack.close();
    makePage();
    ASSERT_EQ(m_page->list()->GetItemCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("0/5"));
    ASSERT_TRUE(m_page->SaveRack());
    EXPECT_EQ(QFileInfo(rackPath()).size(), 560);
}

TEST_F(BookrackPageTest, PanelSitsAtTheTopRightAndReloadsOnceANight) {
    ASSERT_NE(m_page->panel(), nullptr);
    // In a page 900 wide the panel begins at 500 and ends 10 short of the right edge. It covers
    // the heights 5 to 84, and the list has to begin below that.
    EXPECT_EQ(m_page->panel()->geometry(), QRect(m_page->width() - 400, 5, 390, 80));
    EXPECT_GT(m_page->list()->geometry().top(), m_page->panel()->geometry().bottom());
    m_page->OnPanelTimer(QTime(12, 0));
    // The minute itself is not fixed, so the case checks its range, 0 to 29, and then that a tick
    // at just this minute after one o'clock leaves it unchanged.
    const int minute = m_page->reloadMinute();
    EXPECT_GE(minute, 0);
    EXPECT_LT(minute, 30);
    m_page->OnPanelTimer(QTime(1, minute));
    EXPECT_EQ(m_page->reloadMinute(), minute);
}

// Clicks "import" with the real file dialog and reports the folder it opened
// in, then cancels it.
std::string dialogFolder(CMainPageView& page) {
    // Stays as the result when no file dialog comes up, so the comparison in the caller fails with
    // a readable text.
    QString folder = QStringLiteral("(no file dialog)");
    // Has to be queued before the click: click() does not return while the dialog is open, and the
    // timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, &page, [&folder] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            folder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    // An empty chooser brings back the real file dialog after importThroughDialog() has put a
    // function in its place.
    page.setFileChooser({});
    page.importButton()->click();
    return folder.toStdString();
}

// The folder lives in the per-user settings of the test process; the books
// of the other cases lie in folders removed with their case.
TEST_F(BookrackPageTest, TheImportDialogOpensInTheLastImportsFolderElseAtHome) {
    const std::string home = QDir::homePath().toStdString();
    EXPECT_EQ(dialogFolder(*m_page), home);

    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("书库/武侠")));
    const QString first = book(QStringLiteral("书库/武侠/山林.txt"));
    importThroughDialog(first);
    ASSERT_EQ(m_page->rack().size(), 1);
    const std::string folder = QFileInfo(first).absolutePath().toStdString();
    EXPECT_EQ(dialogFolder(*m_page), folder);
    makePage();  // the next start
    EXPECT_EQ(dialogFolder(*m_page), folder);

    // Neither a refused import nor a cancelled one moves it.
    MessageBoxRecorder boxes;
    // The name alone has 130 characters, so the import is refused for its length after a path in
    // another folder was chosen.
    importThroughDialog(m_dir.filePath(QString(130, QChar(0x4e66)) + QStringLiteral(".txt")));
    ASSERT_EQ(boxes.shown().size(), 1);  // too long for the record
    importThroughDialog(std::nullopt);
    EXPECT_EQ(dialogFolder(*m_page), folder);

    // The remembered folder is still stored but no longer exists, so the dialog has to fall back
    // to the home folder.
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("书库"))).removeRecursively());
    EXPECT_EQ(dialogFolder(*m_page), home);
}

TEST_F(BookrackPageTest, LongNamesEndInAnEllipsisAndShowWholeInTheirTooltip) {
    // Short enough for the tooltip's 80-unit limit, far too long for the column.
    const QString longName = longChineseName(40);
    importThroughDialog(book(longName + QStringLiteral(".txt")));
    importThroughDialog(book(QStringLiteral("短名.txt")));
    // The name begins like a bold tag. Taken as rich text, a cell or tooltip would lose those
    // characters, so both must show them literally.
    importThroughDialog(book(QStringLiteral("<b>粗.txt")));
    velmora::controls::CListCtrlCn* list = m_page->list();
    ASSERT_EQ(list->GetItemCount(), 3);

    const auto tooltip = [&](int row) {
        return tooltipShows(
            list->model()->data(list->model()->index(row, 0), Qt::ToolTipRole).toString());
    };
    // Grabs only the rectangle of the name cell, so two images differ only when that cell is
    // painted differently.
    const auto painted = [&](int row) {
        return list->viewport()->grab(list->visualRect(list->model()->index(row, 0))).toImage();
    };
    // Rows from the top: the markup-like name, the short one, the long one.
    for (const QString& name : {QStringLiteral("<b>粗"), QStringLiteral("短名")}) {
        const int row = name == QStringLiteral("短名") ? 1 : 0;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(list->GetShownText(row, 0), QStringLiteral("《%1》").arg(name));
        EXPECT_EQ(tooltip(row), QStringLiteral("《%1》").arg(name));
    }

    const QString whole = QStringLiteral("《%1》").arg(longName);
    EXPECT_EQ(tooltip(2), whole);
    const QString shown = list->GetShownText(2, 0);
    ASSERT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
    // The ellipsis is one character, so chopping one leaves the part of the name that is shown.
    // More than two characters must remain, that is, more than the opening bracket and one of the
    // name.
    const QString start = shown.chopped(1);
    EXPECT_GT(start.size(), 2);
    EXPECT_TRUE(whole.startsWith(start)) << shown.toStdString();
    // A cut between the two halves of a surrogate pair would leave half a character at the end.
    EXPECT_FALSE(start.back().isHighSurrogate());
    // The cell paints exactly that text: the same cell holding it looks the same.
    const QImage longCell = painted(2);
    // The shortened text already fits the column, so it is painted as it stands. Equal images then
    // prove that GetShownText() tells what the long name's cell really paints.
    list->SetItemText(2, 0, shown);
    EXPECT_EQ(painted(2), longCell);
    // The whole name goes back in, or the wider column below would have nothing more to show.
    list->SetItemText(2, 0, whole);

    // A wider column shows more of the name.
    list->header()->resizeSection(0, list->header()->sectionSize(0) + 120);
    const QString wider = list->GetShownText(2, 0);
    EXPECT_GT(wider.size(), shown.size());
    EXPECT_TRUE(wider.endsWith(u'…'));
    EXPECT_TRUE(whole.startsWith(wider.chopped(1)));
}

TEST_F(BookrackPageTest, AMovedOrRenamedBookKeepsItsRowItsPlaceAndItsBookmarks) {
    const QString path = book(QStringLiteral("旧名.txt"), "moved book");
    importThroughDialog(path);
    importThroughDialog(book(QStringLiteral("other.txt")));
    FileData* record = recordOf(path);
    record->nChapterCount = 9;
    record->nCurChapter = 4;
    record->nFirstLine = 33;
    {
        BookmarkStore marks(BookmarkStore::pathBeside(rackPath()));
        marks.add(BookmarkStore::keyOfFile(path), path, aMark());
        ASSERT_TRUE(marks.save());
    }

    // Renamed into another folder, then imported again at the next start.
    makePage();
    BookmarkStore marks(BookmarkStore::pathBeside(rackPath()));
    ASSERT_EQ(marks.load(), BookmarkStore::LoadState::Loaded);
    m_page->setBookmarkStore(&marks);
    const QString moved = m_dir.filePath(QStringLiteral("别处/新名.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
    ASSERT_TRUE(QFile::rename(path, moved));
    QSignalSpy changed(m_page.get(), &CMainPageView::rackChanged);
    importThroughDialog(moved);

    // Two records, not three: the import has recognised the moved file and given the old record
    // its new path. The chapter and line set before the restart show that it is the same record.
    ASSERT_EQ(m_page->rack().size(), 2);
    record = m_page->rack().at(0);
    EXPECT_EQ(record->path(), moved);
    EXPECT_EQ(record->name(), QStringLiteral("新名"));
    EXPECT_EQ(record->nCurChapter, 4);
    EXPECT_EQ(record->nFirstLine, 33);
    // The book keeps the top row the restart gave it as the first in the rack, although an import
    // of a new book would also land there; rack index 0 above settles which it was.
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("《新名》"), QStringLiteral("《other》")}));
    EXPECT_EQ(cell(0, 1), QStringLiteral("4/9"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(marks.marks(BookmarkStore::keyOfFile(moved)), std::vector<Bookmark>{aMark()});
    EXPECT_TRUE(marks.hasMarks({}, moved));  // found by its new path once gone again

    // A copy beside a book that is still there is a book of its own.
    importThroughDialog(book(QStringLiteral("副本.txt"), "moved book"));
    EXPECT_EQ(m_page->rack().size(), 3);
}

TEST_F(BookrackPageTest, BooksOfAnOlderRackAreKnownSoonAfterTheStart) {
    const QString path = book(QStringLiteral("旧.txt"), "an older rack's book");
    m_page.reset();
    {
        BookRack older(rackPath());  // knows nothing of identities
        FileData record = FileData::forImport(path);
        record.nCurChapter = 2;
        record.nChapterCount = 3;
        older.add(record);
        ASSERT_TRUE(older.SaveRack());
    }
    makePage();
    // The page works out the identity after it has started, so the case has to wait. It must be
    // known before the rename, since afterwards no file is left at the old path to take it from.
    ASSERT_TRUE(
        waitUntil([&] { return m_page->rack().identity(m_page->rack().idAt(0)).isKnown(); }));
    ASSERT_TRUE(m_page->SaveRack());
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("book-identities.json"))));

    const QString moved = m_dir.filePath(QStringLiteral("新.txt"));
    ASSERT_TRUE(QFile::rename(path, moved));
    importThroughDialog(moved);
    // Still one record, now with the new path and its old chapter 2: the identity learned after
    // the start was enough to recognise the book.
    ASSERT_EQ(m_page->rack().size(), 1);
    EXPECT_EQ(m_page->rack().at(0)->path(), moved);
    EXPECT_EQ(m_page->rack().at(0)->nCurChapter, 2);
}

TEST_F(BookrackPageTest, ContinueReadingAMissingBookOffersToFindItsFile) {
    BookmarkStore marks(BookmarkStore::pathBeside(rackPath()));
    m_page->setBookmarkStore(&marks);
    const QString path = book(QStringLiteral("在这.txt"), "first edition");
    const QString other = book(QStringLiteral("另一本.txt"), "another book");
    // Imported first, so the missing book gets row 0 but rack index 1. Clicks below use the row,
    // and the identity check uses the index.
    importThroughDialog(other);
    importThroughDialog(path);
    FileData* record = recordOf(path);
    record->nCurChapter = 3;
    // The key is taken from the file, so the mark has to be added before the file is removed.
    marks.add(BookmarkStore::keyOfFile(path), path, aMark());
    ASSERT_TRUE(QFile::remove(path));
    MessageBoxRecorder boxes;
    QSignalSpy opened(m_page.get(), &CMainPageView::continueReading);
    QSignalSpy changed(m_page.get(), &CMainPageView::rackChanged);
    const QString asked =
        QStringLiteral("找不到《在这》的文件：\n%1\n要重新找到这个文件吗？").arg(path);
    const auto clickContinue = [&](QMessageBox::StandardButton answer,
                                   const std::optional<QString>& chosen) {
        // Cleared for each click, so the counts checked after it are the boxes of that click
        // alone: 1 for the question, 2 when a complaint follows.
        boxes.clear();
        boxes.setNextAnswer(answer);
        m_page->setFileChooser([chosen] { return chosen; });
        EXPECT_TRUE(clickRackButton(*m_page, 0, QStringLiteral("继续阅读")));
        EXPECT_FALSE(boxes.shown().isEmpty());
        // value(0) gives an empty request when no box was shown, where at(0) would stop the whole
        // run.
        EXPECT_EQ(boxes.shown().value(0).text, asked);
        EXPECT_EQ(boxes.shown().value(0).buttons, QMessageBox::Yes | QMessageBox::No);
    };

    // Declined, cancelled, a folder, a book already on the bookrack: nothing
    // opens and the row stays as it was.
    clickContinue(QMessageBox::No, m_dir.filePath(QStringLiteral("另一本.txt")));
    EXPECT_EQ(boxes.shown().size(), 1);
    clickContinue(QMessageBox::Yes, std::nullopt);
    EXPECT_EQ(boxes.shown().size(), 1);
    clickContinue(QMessageBox::Yes, m_dir.path());
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown().at(1).text.startsWith(QStringLiteral("无法打开文件")));
    clickContinue(QMessageBox::Yes, other);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(1).text, QStringLiteral("这个文件已在书架中：\n") + other);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
    // The pointer is still good and the path unchanged, so the failed tries have not replaced the
    // record.
    EXPECT_EQ(record->path(), path);

    // Found, as a new edition of another text: the row and its bookmarks
    // follow it, and the book opens.
    const QString found = book(QStringLiteral("书库/找到了.txt"), "second edition");
    clickContinue(QMessageBox::Yes, found);
    EXPECT_EQ(boxes.shown().size(), 1);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(openedRecord(opened.first()), record);
    EXPECT_EQ(record->path(), found);
    EXPECT_EQ(record->nCurChapter, 3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("《找到了》"));
    EXPECT_EQ(changed.count(), 1);
    // The text differs from the lost file, so the record must take on the identity of the file
    // chosen instead of keeping the old one.
    EXPECT_EQ(m_page->rack().identity(m_page->rack().idAt(1)), BookIdentity::ofFile(found));
    EXPECT_EQ(marks.marks(BookmarkStore::keyOfFile(found)), std::vector<Bookmark>{aMark()});
    // One book in the store means the marks were moved to the new key, not copied beside the old
    // one.
    EXPECT_EQ(marks.bookCount(), 1);

    // Now there, it opens without a question.
    boxes.clear();
    ASSERT_TRUE(clickRackButton(*m_page, 0, QStringLiteral("继续阅读")));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(opened.count(), 2);
}

// While the question is up, another copy of the program hands over a book.
TEST_F(BookrackPageTest, RemovingWhileABookIsHandedOverRemovesTheRowAskedAbout) {
    importThroughDialog(book(QStringLiteral("first.txt"), "1"));
    importThroughDialog(book(QStringLiteral("second.txt"), "2"));
    const QString third = book(QStringLiteral("third.txt"), "3");
    QSignalSpy changed(m_page.get(), &CMainPageView::rackChanged);
    // Runs while the page waits for its answer. Row 1 is "first" when the question comes up; the
    // import pushes it to row 2, so a removal by the old row number would take "second" instead.
    velmora::web::MessageBox::setHandler([&](const velmora::web::MessageBoxRequest&) {
        m_page->ImportBook(third);
        return QMessageBox::Yes;
    });
    ASSERT_TRUE(clickRackButton(*m_page, 1, QStringLiteral("移除")));
    // The handler is shared by the whole process and refers to locals of this case, so it must not
    // outlive them.
    velmora::web::MessageBox::setHandler({});
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("《third》"), QStringLiteral("《second》")}));
    ASSERT_EQ(m_page->rack().size(), 2);
    // The rack held first, second, third in that order; without "first", its index 0 is now
    // "second". The two signals are one for the import and one for the removal.
    EXPECT_EQ(m_page->rack().at(0)->name(), QStringLiteral("second"));
    EXPECT_EQ(changed.count(), 2);

    // The handed-over book opened meanwhile is the one asked about: it stays.
    const FileData* asked = m_page->rack().at(0);
    const FileData* open = nullptr;
    m_page->setOpenBookQuery([&open] { return open; });
    QStringList told;
    velmora::web::MessageBox::setHandler([&](const velmora::web::MessageBoxRequest& request) {
        told.append(request.text);
        // The book is not open when the question is asked, only once it is answered. The second
        // box proves that the page asks the query again after the Yes.
        open = asked;
        return QMessageBox::Yes;
    });
    ASSERT_TRUE(clickRackButton(*m_page, 1, QStringLiteral("移除")));
    velmora::web::MessageBox::setHandler({});
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.at(1), QStringLiteral("文件已经打开，请先关闭阅读再移除"));
    EXPECT_EQ(m_page->rack().size(), 2);
    EXPECT_EQ(m_page->list()->GetItemCount(), 2);
}

}  // namespace
