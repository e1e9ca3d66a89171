// The countdown and note editors on a real Clocks.db in a temporary folder,
// with a hand-set clock and recorded message boxes.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <memory>
#include <optional>

#include "DialogControls.h"
#include "alarmdesk/engine/CClockCountDown.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/store/StoredValue.h"
#include "alarmdesk/ui/editors/CCountDownAddDlg.h"
#include "alarmdesk/ui/editors/CNoteAddDlg.h"
#include "alarmdesk/ui/editors/CountDownRows.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/Wait.h"

namespace {

QDateTime at(const char* text) {
    return WallTime::fromText(QString::fromLatin1(text)).toDateTime();
}

// Joins the editor's separate date and time fields into one moment, the counterpart of
// enterMoment. Seconds count: the cases below tell moments one second apart.
QDateTime shown(const CCountDownAddDlg& dlg) {
    return QDateTime(control<QDateEdit>(dlg, 1015)->date(), control<QTimeEdit>(dlg, 1013)->time());
}

void enterMoment(const CCountDownAddDlg& dlg, const QDateTime& moment) {
    control<QDateEdit>(dlg, 1015)->setDate(moment.date());
    control<QTimeEdit>(dlg, 1013)->setTime(moment.time());
}

// Texts a title or note must survive unchanged.
const QStringList& awkwardTexts() {
    // Each text threatens a different layer: quotes and backslashes, SQL, characters beyond 16
    // bits, markup and placeholders, line breaks and a tab, and a length of 5001 characters.
    static const QStringList texts = {
        u"它's \"引号\" 和 \\反斜杠\\"_qs,
        u"'); delete from tb_note; delete from Clocks; --"_qs,
        u"表情 😀👍🏽 与 四字节 𠀀𪚥𫠝"_qs,
        u"<b>不是标记</b> &amp; %1 %s"_qs,
        u"第一行\n第二行\t制表"_qs,
        QString(5000, u'长') + u"尾"_qs,
    };
    return texts;
}

// Each test gets a new fixture and so its own folder and database, which start without tasks or
// notes. Message boxes are recorded instead of waiting for a user, and the record grows over the
// whole test, so expected lists hold the messages in order from its start.
class SmallEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(manager->Open(dir.path()));
    }

    // A second manager on the same file, as after a restart.
    std::unique_ptr<CClockManager> reopened() {
        // The first manager stays open beside this one. What the second finds must therefore have
        // reached the file, not just the first one's memory.
        auto fresh = std::make_unique<CClockManager>(clock);
        EXPECT_TRUE(fresh->Open(dir.path()));
        return fresh;
    }

    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& request : messages.shown()) {
            texts << request.text;
        }
        return texts;
    }

    // Returns a null value for a missing ID, a failed query and a missing row alike. A test that
    // expects stored content must therefore rule out null before it compares text.
    QVariant noteColumn(std::optional<int> id, const char* column) {
        if (!id) {
            return {};
        }
        QSqlQuery q(manager->store().connection());
        // Placeholders can stand for values but not for column names, so the name is put into the
        // statement text. Callers pass literals.
        q.prepare(QStringLiteral("select %1 from tb_note where ID = ?").arg(QLatin1String(column)));
        q.addBindValue(*id);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }

    int noteCount() {
        QSqlQuery q(QStringLiteral("select count(*) from tb_note"), manager->store().connection());
        // -1 sets a failed query apart from an empty table, which gives 0.
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The order of these members matters. The manager is built from `clock` and follows it when a
    // test moves it, so the clock comes first; the folder is destroyed after the manager that has
    // its database open.
    QTemporaryDir dir;
    ManualClock clock{at("2024-03-01 10:00:00")};
    std::unique_ptr<CClockManager> manager = std::make_unique<CClockManager>(clock);
    velmora::web::MessageBoxRecorder messages;
};

// --- countdown ------------------------------------------------------------

struct CountDownCase {
    const char* title;
    int dueOffset;        // seconds from now
    const char* message;  // empty: accepted
};

class CountDownOkTest : public SmallEditorTest,
                        public ::testing::WithParamInterface<CountDownCase> {};

// An accepted dialog must hand back the title and moment and show no message; a refused one shows
// exactly one message.
TEST_P(CountDownOkTest, TitleAndMomentAreChecked) {
    const CountDownCase& c = GetParam();
    CCountDownAddDlg dlg(std::nullopt, *manager);
    EXPECT_EQ(dlg.windowTitle(), u"添加倒计时"_qs);
    EXPECT_EQ(shown(dlg), clock.now());
    const QDateTime due = clock.now().addSecs(c.dueOffset);
    control<QLineEdit>(dlg, 1006)->setText(QString::fromUtf8(c.title));
    enterMoment(dlg, due);
    pressOk(dlg);
    const QString message = QString::fromUtf8(c.message);
    if (message.isEmpty()) {
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_strTitle, QString::fromUtf8(c.title));
        EXPECT_EQ(dlg.m_dtDue, due);
        EXPECT_TRUE(messages.shown().isEmpty());
    } else {
        // Rejected is also a dialog's initial result, so this shows that OK did not accept, not
        // that the dialog was closed.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(messageTexts(), QStringList{message});
    }
}

// The limit lies between offsets 0 and -1: at 10:00:00 a moment of 10:00:00 passes and 09:59:59 is
// refused. The far case, 86400 * 400 = 34560000 seconds, is 400 days ahead. The case without a
// title has a valid moment, so only the title can be the cause.
INSTANTIATE_TEST_SUITE_P(Cases, CountDownOkTest,
                         ::testing::Values(CountDownCase{"考试", 0, ""},  // this second
                                           CountDownCase{"考试", 86400 * 400, ""},
                                           CountDownCase{"考试", -1, "时间不能早于当前!"},
                                           CountDownCase{"考试", -86400, "时间不能早于当前!"},
                                           CountDownCase{"", 60, "请输入标题!"}));

TEST_F(SmallEditorTest, CountDownWithoutTitleTakesTheFocusToTheTitle) {
    CCountDownAddDlg dlg(std::nullopt, *manager);
    dlg.show();
    // The focus starts on the date, so finding it on the title later proves that pressing OK moved
    // it. The check waits because focus changes need the event loop to run.
    control<QDateEdit>(dlg, 1015)->setFocus();
    dlg.activateWindow();
    pressOk(dlg);
    EXPECT_TRUE(
        velmora::test::waitUntil([&] { return control<QLineEdit>(dlg, 1006)->hasFocus(); }));
}

TEST_F(SmallEditorTest, CountDownThatIsNoLongerActiveOpensEmptyAndStillReturnsItsValues) {
    // No row has this ID. The constructor itself reports that, which is why the message is
    // expected before OK is pressed; the editor stays usable and falls back to an empty title and
    // the current time.
    CCountDownAddDlg dlg(4711, *manager);
    EXPECT_EQ(dlg.windowTitle(), u"修改倒计时"_qs);
    EXPECT_EQ(messageTexts(), QStringList{u"过期任务，无法修改！"_qs});
    EXPECT_TRUE(control<QLineEdit>(dlg, 1006)->text().isEmpty());
    EXPECT_EQ(shown(dlg), clock.now());

    control<QLineEdit>(dlg, 1006)->setText(u"新的"_qs);
    enterMoment(dlg, at("2024-03-02 08:00:00"));
    pressOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strTitle, u"新的"_qs);
    EXPECT_EQ(dlg.m_dtDue, at("2024-03-02 08:00:00"));
}

TEST_F(SmallEditorTest, StoredCountDownFallsDueAndReopensAsSaved) {
    CCountDownAddDlg add(std::nullopt, *manager);
    control<QLineEdit>(add, 1006)->setText(u"开会"_qs);
    enterMoment(add, at("2024-03-01 10:00:05"));
    pressOk(add);
    ASSERT_EQ(add.result(), QDialog::Accepted);
    // The countdown editor only checks and returns its values. Storing them is a separate step,
    // which also makes the task known to the manager.
    const std::optional<int> created =
        CountDownRows::Create(*manager, &add, add.m_strTitle, add.m_dtDue);
    ASSERT_TRUE(created.has_value());
    const int id = *created;
    // The scheduler's next passes see it.
    EXPECT_TRUE(manager->DueTaskIds(at("2024-03-01 10:00:04")).isEmpty());
    // The due moment itself counts: nothing at 10:00:04, the task at 10:00:05.
    EXPECT_EQ(manager->DueTaskIds(at("2024-03-01 10:00:05")), QList<int>{id});

    auto restarted = reopened();
    CCountDownAddDlg change(id, *restarted);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(control<QLineEdit>(change, 1006)->text(), u"开会"_qs);
    EXPECT_EQ(shown(change), at("2024-03-01 10:00:05"));

    // Moved an hour on so that the start written by the update can be told from the first one. The
    // new due moment must lie after this time or OK would refuse it.
    clock.set(at("2024-03-01 11:00:00"));
    control<QLineEdit>(change, 1006)->setText(u"改期开会"_qs);
    enterMoment(change, at("2024-03-03 09:30:00"));
    pressOk(change);
    ASSERT_EQ(change.result(), QDialog::Accepted);
    EXPECT_EQ(CountDownRows::Update(*restarted, &change, id, change.m_strTitle, change.m_dtDue),
              id);
    // The cast gives null both for an unknown ID and for a task of another type, so the check
    // below covers both.
    const auto* task = dynamic_cast<const CClockCountDown*>(restarted->FindById(id));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->name(), u"改期开会"_qs);
    EXPECT_EQ(task->stopDate().toText(), u"2024-03-03 09:30:00"_qs);
    EXPECT_EQ(task->begin().toText(), u"2024-03-01 11:00:00"_qs);  // counts anew

    CCountDownAddDlg again(id, *reopened());
    EXPECT_EQ(control<QLineEdit>(again, 1006)->text(), u"改期开会"_qs);
    EXPECT_EQ(shown(again), at("2024-03-03 09:30:00"));
}

TEST_F(SmallEditorTest, CountDownTitlesOfAnyTextRoundTrip) {
    for (const QString& title : awkwardTexts()) {
        // Stored directly rather than through an editor, so the title reaches the database exactly
        // as listed.
        const std::optional<int> id =
            CountDownRows::Create(*manager, nullptr, title, at("2024-04-01 00:00:00"));
        ASSERT_TRUE(id.has_value());
        CCountDownAddDlg dlg(id, *reopened());
        EXPECT_EQ(control<QLineEdit>(dlg, 1006)->text(), title) << title.left(40).toStdString();
    }
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(SmallEditorTest, CountDownRowsRefuseAnUnreadableMomentAndAMissingRow) {
    // Both calls must return no ID and show one message each: first an invalid moment, then an ID
    // that is absent from the empty table. The checks after them make sure that neither left a
    // task in memory or a row in the file.
    EXPECT_EQ(CountDownRows::Create(*manager, nullptr, u"坏"_qs, QDateTime()), std::nullopt);
    EXPECT_EQ(CountDownRows::Update(*manager, nullptr, 99, u"无"_qs, at("2024-04-01 00:00:00")),
              std::nullopt);
    EXPECT_EQ(messageTexts(), (QStringList{CountDownRows::unreadableMessage(),
                                           u"修改失败！记录不存在或已被删除！"_qs}));
    EXPECT_TRUE(manager->ActiveTasks().empty());
    QSqlQuery q(QStringLiteral("select count(*) from Clocks"), manager->store().connection());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// --- notes ----------------------------------------------------------------

TEST_F(SmallEditorTest, NewNoteIsAddedWithItsIdAndTheEditTime) {
    // Unlike the countdown editor, this one is given the store and writes the row itself when OK
    // is pressed, so the table can be checked straight afterwards.
    CNoteAddDlg dlg(std::nullopt, manager->store(), clock);
    EXPECT_EQ(dlg.windowTitle(), u"添加记事本"_qs);
    control<QPlainTextEdit>(dlg, 1022)->setPlainText(u"买牛奶"_qs);
    pressOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(dlg.m_nNoteID.has_value());
    EXPECT_GT(*dlg.m_nNoteID, 0);
    EXPECT_EQ(dlg.m_strNoteText, u"买牛奶"_qs);
    // This is the hand-set clock's time. The stored column gets its value from the table's default
    // instead, so the two need not agree after an add.
    EXPECT_EQ(dlg.m_strEditDate, u"2024-03-01 10:00:00"_qs);
    EXPECT_EQ(noteColumn(dlg.m_nNoteID, "content").toString(), u"买牛奶"_qs);
    // Adding leaves the edit time to the table's default.
    EXPECT_TRUE(WallTime::fromText(noteColumn(dlg.m_nNoteID, "lastEditDate").toString()).isValid());
    EXPECT_EQ(noteCount(), 1);
}

TEST_F(SmallEditorTest, EmptyNoteIsStoredAsEmptyContent) {
    CNoteAddDlg dlg(std::nullopt, manager->store(), clock);
    pressOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const QVariant content = noteColumn(dlg.m_nNoteID, "content");
    // Null would mean that the content was stored as NULL or that the row is missing; an empty
    // text must be neither.
    EXPECT_FALSE(content.isNull());
    EXPECT_EQ(content.toString(), QString());
}

TEST_F(SmallEditorTest, NoteRoundTripUpdatesContentAndEditTime) {
    for (const QString& text : awkwardTexts()) {
        CNoteAddDlg add(std::nullopt, manager->store(), clock);
        control<QPlainTextEdit>(add, 1022)->setPlainText(text);
        pressOk(add);
        ASSERT_EQ(add.result(), QDialog::Accepted);

        auto restarted = reopened();
        CNoteAddDlg change(add.m_nNoteID, restarted->store(), clock);
        EXPECT_EQ(change.windowTitle(), u"修改记事本"_qs);
        EXPECT_EQ(control<QPlainTextEdit>(change, 1022)->toPlainText(), text)
            << text.left(40).toStdString();

        // Gives the change a later time than the add. The clock runs on from text to text: the
        // first change is stamped 11:00:00, the sixth 16:00:00.
        clock.advance(3600);
        control<QPlainTextEdit>(change, 1022)->setPlainText(text + u"（改）"_qs);
        pressOk(change);
        ASSERT_EQ(change.result(), QDialog::Accepted);
        EXPECT_EQ(change.m_nNoteID, add.m_nNoteID);
        EXPECT_EQ(change.m_strEditDate, clock.wallNow().toText());
        // The change went through the second manager's store and is read back here through the
        // first one's, so it must have reached the shared file.
        EXPECT_EQ(noteColumn(add.m_nNoteID, "content").toString(), text + u"（改）"_qs);
        EXPECT_EQ(noteColumn(add.m_nNoteID, "lastEditDate").toString(), clock.wallNow().toText());
    }
    EXPECT_TRUE(messages.shown().isEmpty());
    // One row per text: a change must update its row and not add another.
    EXPECT_EQ(noteCount(), awkwardTexts().size());
}

TEST_F(SmallEditorTest, MissingNoteIsToldOnOpeningAndOnSave) {
    CNoteAddDlg dlg(77, manager->store(), clock);
    EXPECT_TRUE(control<QPlainTextEdit>(dlg, 1022)->toPlainText().isEmpty());
    control<QPlainTextEdit>(dlg, 1022)->setPlainText(u"孤儿"_qs);
    pressOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The two messages differ in their last character. The first, with the full-width mark, comes
    // from opening the editor, the second from saving. The count below shows that a failed save
    // does not turn into an add.
    EXPECT_EQ(messageTexts(), (QStringList{u"数据不存在或已删除！"_qs, u"数据不存在或已删除!"_qs}));
    EXPECT_EQ(noteCount(), 0);
}

TEST_F(SmallEditorTest, NewNoteOnABrokenTableShowsTheReasonAndStoresNothing) {
    // Without the table the insert must fail, while the connection itself stays open.
    QSqlQuery(QStringLiteral("drop table tb_note"), manager->store().connection());
    CNoteAddDlg dlg(std::nullopt, manager->store(), clock);
    control<QPlainTextEdit>(dlg, 1022)->setPlainText(u"丢失"_qs);
    pressOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.m_nNoteID.has_value());
    ASSERT_EQ(messages.shown().size(), 1);
    // Only the presence of a reason is checked, not its wording.
    EXPECT_FALSE(messages.shown()[0].text.isEmpty());
}

// --- legacy IDs -------------------------------------------------------------

// Legacy rows may carry ID 0 or a negative ID; either is a row to change, never
// a request to add one.
class LegacyIdTest : public SmallEditorTest, public ::testing::WithParamInterface<int> {
protected:
    int clockCount() {
        QSqlQuery q(QStringLiteral("select count(*) from Clocks"), manager->store().connection());
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Moves row `from` of `table` to ID `to`, as a legacy file has it.
    void renumber(const char* table, int from, int to) {
        // The table name can't be bound as a value either. An ASSERT that fails here leaves only
        // this helper, and the calling test runs on with the failure recorded. Exactly one changed
        // row proves that `from` existed.
        QSqlQuery q(manager->store().connection());
        q.prepare(QStringLiteral("update %1 set ID = ? where ID = ?").arg(QLatin1String(table)));
        q.addBindValue(to);
        q.addBindValue(from);
        ASSERT_TRUE(q.exec());
        ASSERT_EQ(q.numRowsAffected(), 1);
    }
};

TEST_P(LegacyIdTest, CountDownEditorChangesThatRowAndAddsNone) {
    const int id = GetParam();
    const std::optional<int> stored =
        CountDownRows::Create(*manager, nullptr, u"旧"_qs, at("2024-04-01 00:00:00"));
    ASSERT_TRUE(stored.has_value());
    renumber("Clocks", *stored, id);
    // The first manager loaded the task under its old ID and knows nothing of the renumbering, so
    // a new one has to read the file.
    auto restarted = reopened();

    CCountDownAddDlg dlg(id, *restarted);
    EXPECT_EQ(dlg.windowTitle(), u"修改倒计时"_qs);
    EXPECT_EQ(control<QLineEdit>(dlg, 1006)->text(), u"旧"_qs);
    control<QLineEdit>(dlg, 1006)->setText(u"新"_qs);
    pressOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    // Compared as an optional, because 0 and -1 are real IDs here and only an empty optional means
    // a new task.
    ASSERT_EQ(dlg.m_nTaskID, std::optional(id));
    CountDownRows::Update(*restarted, &dlg, *dlg.m_nTaskID, dlg.m_strTitle, dlg.m_dtDue);

    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(clockCount(), 1);
    ASSERT_NE(restarted->FindById(id), nullptr);
    EXPECT_EQ(restarted->FindById(id)->name(), u"新"_qs);
}

TEST_P(LegacyIdTest, NoteEditorChangesThatRowAndAddsNone) {
    const int id = GetParam();
    CNoteAddDlg add(std::nullopt, manager->store(), clock);
    control<QPlainTextEdit>(add, 1022)->setPlainText(u"旧"_qs);
    pressOk(add);
    ASSERT_TRUE(add.m_nNoteID.has_value());
    renumber("tb_note", *add.m_nNoteID, id);

    // No second manager is needed as for the countdown: the note editor looks the row up in the
    // store when it opens.
    CNoteAddDlg change(id, manager->store(), clock);
    EXPECT_EQ(change.windowTitle(), u"修改记事本"_qs);
    EXPECT_EQ(control<QPlainTextEdit>(change, 1022)->toPlainText(), u"旧"_qs);
    control<QPlainTextEdit>(change, 1022)->setPlainText(u"新"_qs);
    pressOk(change);
    ASSERT_EQ(change.result(), QDialog::Accepted);

    EXPECT_EQ(change.m_nNoteID, std::optional(id));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(noteCount(), 1);
    EXPECT_EQ(noteColumn(id, "content").toString(), u"新"_qs);
}

// Test names may hold only letters, digits and underscores, so -1 is named Minus1. The 42 runs the
// same checks with an ordinary positive ID.
INSTANTIATE_TEST_SUITE_P(Ids, LegacyIdTest, ::testing::Values(-1, 0, 42), [](const auto& info) {
    return info.param < 0 ? "Minus" + std::to_string(-info.param) : std::to_string(info.param);
});

}  // namespace
