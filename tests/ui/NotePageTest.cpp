#include <gtest/gtest.h>

#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/ui/pages/CNoteDlg.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/ListClicks.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"
#include "ui/PageTestSupport.h"

using pagetest::child;
using velmora::test::clickListCaption;
using velmora::test::clickListCell;
using velmora::test::waitUntil;

namespace {

// One input and its expected shortened form. The name becomes part of the test's name, so it must
// be unique and hold only characters GoogleTest accepts there.
struct PreviewCase {
    const char* name;
    QString text;
    QString shown;
};

class NotePreviewTest : public ::testing::TestWithParam<PreviewCase> {};

// The limit counts encoded bytes, not characters, and the three dots come on top of it. A text
// that fits is returned unchanged.
TEST_P(NotePreviewTest, CutsToFifteenBytesWithoutSplittingACharacter) {
    EXPECT_EQ(CNoteDlg::Preview(GetParam().text), GetParam().shown);
}

// The expected values count an ASCII letter as one byte, a Chinese character as two and an emoji
// as four. Seven Chinese characters make 14 bytes and fit; eight make 16, so seven stay. After
// "ab" six stay (2 + 12 = 14), since a seventh would reach 16; after "a" seven stay (1 + 14 = 15).
// Three emoji take 12 bytes and a fourth would need 16.
INSTANTIATE_TEST_SUITE_P(
    Texts, NotePreviewTest,
    ::testing::Values(
        PreviewCase{"Empty", QString(), QString()},
        PreviewCase{"FifteenAscii", QStringLiteral("abcdefghijklmno"),
                    QStringLiteral("abcdefghijklmno")},
        PreviewCase{"SixteenAscii", QStringLiteral("abcdefghijklmnop"),
                    QStringLiteral("abcdefghijklmno...")},
        PreviewCase{"SevenChinese", QStringLiteral("今天要去买菜吗"),
                    QStringLiteral("今天要去买菜吗")},
        PreviewCase{"EightChinese", QStringLiteral("今天要去买菜做饭"),
                    QStringLiteral("今天要去买菜做...")},
        PreviewCase{"OddCutKeepsTheLastWholeCharacter", QStringLiteral("ab今天要去买菜做饭"),
                    QStringLiteral("ab今天要去买菜...")},
        PreviewCase{"OneAsciiThenChinese", QStringLiteral("a今天要去买菜做饭"),
                    QStringLiteral("a今天要去买菜做...")},
        PreviewCase{"FourByteCharacters", QStringLiteral("😀😀😀😀"), QStringLiteral("😀😀😀...")},
        PreviewCase{"LongLine", QString(40, u'x'), QString(15, u'x') + QStringLiteral("...")}),
    [](const auto& info) { return std::string(info.param.name); });

class NotePageTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs, when page may be null.
    // The page must be on screen before a test clicks in it or asks where a row lies.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.OpenDatabase(dir.path()));
        page = std::make_unique<CNoteDlg>(store);
        page->setEditorOpener(&opener);
        page->resize(600, 270);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // The page is built on the store, so it goes first, while the database is still open.
    void TearDown() override {
        page.reset();
        store.Close();
    }

    // Returns the new row's ID, which is what rowOf, DeleteNote and the editor work with. The page
    // isn't told about the row.
    int addNote(const QString& content, const char* edited) {
        QSqlQuery q(store.connection());
        q.prepare(QStringLiteral("insert into tb_note (content, lastEditDate) values (?, ?)"));
        q.addBindValue(content);
        q.addBindValue(QString::fromLatin1(edited));
        EXPECT_TRUE(q.exec());
        return q.lastInsertId().toInt();
    }
    void changeNote(int id, const QString& content, const char* edited) {
        QSqlQuery q(store.connection());
        q.prepare(QStringLiteral("update tb_note set content = ?, lastEditDate = ? where ID = ?"));
        q.addBindValue(content);
        q.addBindValue(QString::fromLatin1(edited));
        q.addBindValue(id);
        EXPECT_TRUE(q.exec());
    }
    // Gives -1 when the count can't be read, so a failed query isn't taken for an empty table.
    int storedNotes() {
        QSqlQuery q(store.connection());
        q.exec(QStringLiteral("select count(*) from tb_note"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Collects one column from top to bottom, so a single comparison checks both the texts and
    // their order.
    QStringList column(int col) const {
        QStringList texts;
        for (int row = 0; row < page->list()->GetItemCount(); ++row) {
            texts << page->list()->GetItemText(row, col);
        }
        return texts;
    }
    // Both actions share one cell, so the click has to aim at a caption inside it and not at the
    // cell's middle.
    bool clickAction(int row, const QString& caption) {
        return clickListCaption(*page->list(), row, CNoteDlg::kColumnAction, Qt::AlignHCenter,
                                caption);
    }
    // A press and release, then the second press, as a user's double-click.
    void doubleClick(const QPoint& pos) {
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(page->list()->viewport(), Qt::LeftButton, {}, pos);
    }

    QTemporaryDir dir;
    ClockStore store;
    velmora::web::MessageBoxRecorder messages;
    // The page keeps a pointer to this opener, so it is declared before the page and outlives it.
    pagetest::FakeOpener opener;
    std::unique_ptr<CNoteDlg> page;
};

// Insertion order differs from date order, so sorting by ID would fail here. The number column
// counts rows from 1, and a null content is listed as an empty text.
TEST_F(NotePageTest, ListsNotesOldestChangeFirst) {
    addNote(QStringLiteral("买菜"), "2024-01-03 09:00:00");
    addNote(QStringLiteral("给妈妈打电话，问问周末回不回家吃饭"), "2024-01-01 20:15:00");
    QSqlQuery(store.connection())
        .exec(QStringLiteral(
            "insert into tb_note (content, lastEditDate) values (null, '2024-01-02 00:00:00')"));
    page->LoadNotes();
    EXPECT_EQ(column(CNoteDlg::kColumnNumber), pagetest::texts({"1", "2", "3"}));
    EXPECT_EQ(column(CNoteDlg::kColumnText), QStringList({QStringLiteral("给妈妈打电话，..."),
                                                          QString(), QStringLiteral("买菜")}));
    EXPECT_EQ(
        column(CNoteDlg::kColumnTime),
        pagetest::texts({"2024-01-01 20:15:00", "2024-01-02 00:00:00", "2024-01-03 09:00:00"}));
    const auto* action = page->list()->GetCell(0, CNoteDlg::kColumnAction);
    EXPECT_EQ(action->nType, velmora::controls::kCellButtonList);
    EXPECT_EQ(action->clrText, QColor(255, 0, 0));
    EXPECT_EQ(page->list()->GetItemText(0, CNoteDlg::kColumnAction), QStringLiteral("修改|删除"));
}

TEST_F(NotePageTest, DeletingTheMiddleNoteRenumbersTheRest) {
    const int first = addNote(QStringLiteral("一"), "2024-01-01 00:00:01");
    const int second = addNote(QStringLiteral("二"), "2024-01-01 00:00:02");
    const int third = addNote(QStringLiteral("三"), "2024-01-01 00:00:03");
    // A row in another table, counted at the end to show that deleting and adding notes leaves it
    // alone.
    QSqlQuery(store.connection())
        .exec(QStringLiteral("insert into Clocks (clock_name, clock_type) values ('闹钟', 1)"));
    page->LoadNotes();

    ASSERT_TRUE(clickAction(1, QStringLiteral("删除")));  // answered No
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("确认删除？"));
    EXPECT_EQ(messages.shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(page->list()->GetItemCount(), 3);

    messages.setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(clickAction(1, QStringLiteral("删除")));
    EXPECT_EQ(column(CNoteDlg::kColumnNumber), pagetest::texts({"1", "2"}));
    EXPECT_EQ(column(CNoteDlg::kColumnText), pagetest::texts({"一", "三"}));
    // A deleted ID has no row and gives -1. The third note keeps its ID while its row moves from 2
    // to 1 and its shown number from 3 to 2.
    EXPECT_EQ(page->rowOf(second), -1);
    EXPECT_EQ(page->rowOf(third), 1);
    EXPECT_EQ(storedNotes(), 2);

    // A new note comes next; nothing else of the database was touched.
    opener.note = [&](std::optional<int> id) -> std::optional<int> {
        EXPECT_EQ(id, std::nullopt);
        return addNote(QStringLiteral("四"), "2024-01-01 00:00:04");
    };
    QTest::mouseClick(child<QPushButton>(*page, "id1025"), Qt::LeftButton);
    EXPECT_EQ(column(CNoteDlg::kColumnNumber), pagetest::texts({"1", "2", "3"}));
    QSqlQuery clocks(store.connection());
    clocks.exec(QStringLiteral("select count(*) from Clocks"));
    ASSERT_TRUE(clocks.next());
    EXPECT_EQ(clocks.value(0).toInt(), 1);

    // The next start shows the same.
    page->LoadNotes();
    EXPECT_EQ(column(CNoteDlg::kColumnText), pagetest::texts({"一", "三", "四"}));
    EXPECT_EQ(page->rowOf(first), 0);
}

TEST_F(NotePageTest, ChangedNoteIsShortenedLikeTheOthers) {
    const int id = addNote(QStringLiteral("短"), "2024-01-01 00:00:00");
    page->LoadNotes();
    // The row is changed while the editor counts as open, and returning the same ID reports it as
    // saved. The page must then read the new text and date from the database.
    opener.note = [&](std::optional<int> editing) {
        EXPECT_EQ(editing, id);
        changeNote(*editing, QStringLiteral("今天要去买菜做饭洗衣服"), "2024-01-05 12:00:00");
        return editing;
    };
    doubleClick(page->list()->visualRect(page->list()->model()->index(0, 1)).center());
    // The double-click includes an ordinary click first, so a count of one also shows that the two
    // together open a single editor.
    EXPECT_EQ(opener.calls, 1);
    EXPECT_EQ(page->list()->GetItemText(0, CNoteDlg::kColumnText),
              QStringLiteral("今天要去买菜做..."));
    EXPECT_EQ(page->list()->GetItemText(0, CNoteDlg::kColumnTime),
              QStringLiteral("2024-01-05 12:00:00"));

    // "修改" does the same; a cancelled editor changes nothing.
    opener.note = [](std::optional<int>) { return std::nullopt; };
    ASSERT_TRUE(clickAction(0, QStringLiteral("修改")));
    // The count runs on from the double-click, so 2 proves the editor did open before it was
    // cancelled.
    EXPECT_EQ(opener.calls, 2);
    EXPECT_EQ(page->list()->GetItemText(0, CNoteDlg::kColumnText),
              QStringLiteral("今天要去买菜做..."));
}

TEST_F(NotePageTest, DoubleClickBelowTheRowsOpensNothing) {
    addNote(QStringLiteral("一"), "2024-01-01 00:00:01");
    page->LoadNotes();
    // Five pixels above the viewport's bottom edge, which lies below the only row. The single
    // click that follows lands on that row's text and must not open an editor either.
    doubleClick(QPoint(40, page->list()->viewport()->height() - 5));
    clickListCell(*page->list(), 0, CNoteDlg::kColumnText);
    EXPECT_EQ(opener.calls, 0);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Four characters plus 1,048,576 more still give a short cell: the first seven take 14 bytes, and
// an eighth would pass 15. Deleting must work on a note of this size too.
TEST_F(NotePageTest, MegabyteNoteIsListedByItsBeginning) {
    QString text = QStringLiteral("长篇日记");
    text += QString(1024 * 1024, u'字');
    const int id = addNote(text, "2024-01-01 00:00:00");
    page->LoadNotes();
    ASSERT_EQ(page->list()->GetItemCount(), 1);
    EXPECT_EQ(page->list()->GetItemText(0, CNoteDlg::kColumnText),
              QStringLiteral("长篇日记字字字..."));
    messages.setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(clickAction(0, QStringLiteral("删除")));
    EXPECT_EQ(page->rowOf(id), -1);
    EXPECT_EQ(storedNotes(), 0);
}

// The base fixture has no parameter, so the interface is mixed in to make TEST_P usable with it.
class NoteRefusalTest : public NotePageTest,
                        public ::testing::WithParamInterface<pagetest::Refusal> {};

TEST_P(NoteRefusalTest, RefusedDeleteIsReportedAndChangesNothing) {
    addNote(QStringLiteral("一"), "2024-01-01 00:00:01");
    const int second = addNote(QStringLiteral("二"), "2024-01-01 00:00:02");
    page->LoadNotes();
    {
        // The block ends the refusal before the checks below; under an exclusive lock even
        // counting the rows could fail.
        pagetest::WriteRefusal refusal(store.connection(), store.filePath(), GetParam());
        // Called directly, not through the caption, so no question comes first and the failure
        // report is the one message expected.
        EXPECT_FALSE(page->DeleteNote(second));
    }
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(CNoteDlg::deleteFailedMessage()));
    // Longer than the fixed opening text, so some detail must follow it.
    EXPECT_GT(messages.shown()[0].text.size(), CNoteDlg::deleteFailedMessage().size());
    EXPECT_EQ(column(CNoteDlg::kColumnNumber), pagetest::texts({"1", "2"}));
    EXPECT_EQ(page->rowOf(second), 1);
    EXPECT_EQ(storedNotes(), 2);
}

INSTANTIATE_TEST_SUITE_P(Database, NoteRefusalTest,
                         ::testing::Values(pagetest::Refusal::ReadOnly, pagetest::Refusal::Locked),
                         pagetest::refusalName);

class NoteTabTest : public MainWindowFixture {};

TEST_F(NoteTabTest, StartUpListsTheStoredNotes) {
    {
        // This store is closed before the window opens, so the note can only reach the list
        // through the window's own loading at start-up.
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path()));
        QSqlQuery(store.connection())
            .exec(QStringLiteral("insert into tb_note (content, lastEditDate) values "
                                 "('买菜', '2024-01-01 08:00:00')"));
        store.Close();
    }
    CalarmdeskDlg& w = open();
    // The list is read only once start-up has finished; before that it might not be filled yet.
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    auto* list = child<velmora::controls::CListCtrlCn>(*w.page(6), "id1003");
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, CNoteDlg::kColumnText), QStringLiteral("买菜"));
}

}  // namespace
