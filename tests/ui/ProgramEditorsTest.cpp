#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <functional>

#include "alarmdesk/ui/editors/CAlarmAddDlg.h"
#include "alarmdesk/ui/editors/CCountDownAddDlg.h"
#include "alarmdesk/ui/editors/CNoteAddDlg.h"
#include "alarmdesk/ui/pages/CCountDownDlg.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "alarmdesk/ui/pages/CNoteDlg.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/R360AroVuri.h"
#include "support/ListClicks.h"
#include "support/Wait.h"
#include "ui/DialogControls.h"
#include "ui/MainWindowFixture.h"

using velmora::controls::CButtonEx;
using velmora::controls::CListCtrlCn;
using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

// The main window with its own editors: the pages' buttons open the real
// dialogs, which are filled in and confirmed as a user would.
class ProgramEditorsTest : public MainWindowFixture {
protected:
    CalarmdeskDlg& start() {
        CalarmdeskDlg& w = open();
        w.FinishStartup();
        return w;
    }

    // Fills the next modal dialog of type Dialog once it is up, then presses OK.
    // Watched for by polling, not by one wait: a press may handle events (the
    // mouse moving onto a list cell) before it opens the dialog.
    template <typename Dialog>
    void answerNext(std::function<void(Dialog&)> fill) {
        auto* poll = new QTimer(window.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, fill] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            spinFor(100);  // the editors fill some lists just after opening
            fill(*dialog);
            pressOk(*dialog);
            answered = true;
        });
        poll->start();
    }

    CListCtrlCn& list(int page) {
        return *window->page(page)->findChild<CListCtrlCn*>(QStringLiteral("id1003"));
    }
    void press(int page, int button) {
        window->tab()->SetCurSel(page);
        QTest::mouseClick(
            window->page(page)->findChild<CButtonEx*>(QStringLiteral("id%1").arg(button)),
            Qt::LeftButton);
    }

    bool answered = false;
};

TEST_F(ProgramEditorsTest, TheAlarmEditorAddsAnAlarmThatFires) {
    CalarmdeskDlg& w = start();
    answerNext<CAlarmAddDlg>([](CAlarmAddDlg& editor) {
        control<QComboBox>(editor, 1081)->setEditText(QStringLiteral("喝水"));
        control<QDateEdit>(editor, 1015)->setDate(QDate(2024, 1, 1));
        control<QTimeEdit>(editor, 1013)->setTime(QTime(0, 0, 3));
    });
    press(1, 1004);
    ASSERT_TRUE(answered);
    ASSERT_EQ(list(1).GetItemCount(), 1);
    ASSERT_EQ(list(0).GetItemCount(), 1);
    EXPECT_EQ(list(0).GetItemText(0, 0), QStringLiteral("[闹钟]喝水"));

    QSignalSpy due(&w, &CalarmdeskDlg::alertRequested);
    spinFor(1100);
    clock.set(at("2024-01-01 00:00:03"));
    ASSERT_TRUE(waitUntil([&] { return due.count() == 1; }, 5000));
    w.OnExit();
}

TEST_F(ProgramEditorsTest, TheCountdownEditorAddsToTheCountdownAndHomeLists) {
    start();
    answerNext<CCountDownAddDlg>([](CCountDownAddDlg& editor) {
        editor.titleEdit()->setText(QStringLiteral("泡面"));
        editor.dateEdit()->setDate(QDate(2024, 1, 1));
        editor.timeEdit()->setTime(QTime(0, 3, 0));
    });
    press(4, 1048);  // "指定"
    ASSERT_TRUE(answered);
    ASSERT_EQ(list(4).GetItemCount(), 1);
    EXPECT_EQ(list(4).GetItemText(0, 0), QStringLiteral("泡面"));
    ASSERT_EQ(list(0).GetItemCount(), 1);
    EXPECT_EQ(list(0).GetItemText(0, 0), QStringLiteral("[倒计时]泡面"));
    window->OnExit();
}

TEST_F(ProgramEditorsTest, TheNoteEditorAddsANote) {
    start();
    answerNext<CNoteAddDlg>(
        [](CNoteAddDlg& editor) { editor.textEdit()->setPlainText(QStringLiteral("买菜")); });
    press(6, 1025);
    ASSERT_TRUE(answered);
    ASSERT_EQ(list(6).GetItemCount(), 1);
    window->OnExit();
}

// Legacy rows may carry ID 0 or a negative ID. Such a countdown or note is
// changed from its page like any other: its editor opens on that row, the row
// changes, none is added and the page shows the change.
struct LegacyRowCase {
    const char* name;
    bool note;  // a note of tb_note, else a countdown
    int id;
};

void PrintTo(const LegacyRowCase& c, std::ostream* os) {
    *os << c.name;
}

class LegacyRowEditTest : public ProgramEditorsTest,
                          public ::testing::WithParamInterface<LegacyRowCase> {
protected:
    static constexpr int kCountDownPage = 4;
    static constexpr int kNotePage = 6;

    // Stores the row under the case's ID before the window opens.
    void storeLegacyRow() {
        if (!GetParam().note) {
            addRow({{QStringLiteral("ID"), GetParam().id},
                    {QStringLiteral("clock_type"), 5},
                    {QStringLiteral("round_type"), 0},
                    {QStringLiteral("state"), 0},
                    {QStringLiteral("clock_name"), QStringLiteral("旧")},
                    {QStringLiteral("start_time"), QStringLiteral("2023-12-31 00:00:00")},
                    {QStringLiteral("stop_date"), QStringLiteral("2024-02-10 00:00:00")}});
            return;
        }
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path()));
        {
            QSqlQuery q(store.connection());
            q.prepare(
                QStringLiteral("insert into tb_note (ID, content, lastEditDate) values (?, ?, ?)"));
            q.addBindValue(GetParam().id);
            q.addBindValue(QStringLiteral("旧"));
            q.addBindValue(QStringLiteral("2023-12-31 00:00:00"));
            EXPECT_TRUE(q.exec());
        }
        store.Close();
    }

    // The stored rows of the case's table, and the text of the case's row.
    int storedRows() {
        QSqlQuery q(window->clockManager().store().connection());
        q.exec(GetParam().note ? QStringLiteral("select count(*) from tb_note")
                               : QStringLiteral("select count(*) from Clocks"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString storedText() {
        QSqlQuery q(window->clockManager().store().connection());
        q.prepare(GetParam().note ? QStringLiteral("select content from tb_note where ID = ?")
                                  : QStringLiteral("select clock_name from Clocks where ID = ?"));
        q.addBindValue(GetParam().id);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
};

TEST_P(LegacyRowEditTest, EditingFromThePageChangesThatRowAndAddsNone) {
    storeLegacyRow();
    start();
    const int page = GetParam().note ? kNotePage : kCountDownPage;
    window->tab()->SetCurSel(page);
    CListCtrlCn& rows = list(page);
    ASSERT_EQ(rows.GetItemCount(), 1);

    if (GetParam().note) {
        answerNext<CNoteAddDlg>([](CNoteAddDlg& editor) {
            EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("旧"));
            editor.textEdit()->setPlainText(QStringLiteral("新"));
        });
        // A double-click on the row, as a user opens a note.
        const QPoint pos = rows.visualRect(rows.model()->index(0, CNoteDlg::kColumnText)).center();
        QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, pos);
    } else {
        answerNext<CCountDownAddDlg>([](CCountDownAddDlg& editor) {
            EXPECT_EQ(editor.titleEdit()->text(), QStringLiteral("旧"));
            editor.titleEdit()->setText(QStringLiteral("新"));
        });
        ASSERT_TRUE(velmora::test::clickListCaption(rows, 0, CCountDownDlg::kColumnAction,
                                                    Qt::AlignHCenter, QStringLiteral("修改")));
    }
    ASSERT_TRUE(answered);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(storedText(), QStringLiteral("新"));
    ASSERT_EQ(rows.GetItemCount(), 1);
    EXPECT_EQ(
        rows.GetItemText(0, GetParam().note ? CNoteDlg::kColumnText : CCountDownDlg::kColumnTitle),
        QStringLiteral("新"));
    window->OnExit();
}

INSTANTIATE_TEST_SUITE_P(Ids, LegacyRowEditTest,
                         ::testing::Values(LegacyRowCase{"CountDownZero", false, 0},
                                           LegacyRowCase{"CountDownMinusOne", false, -1},
                                           LegacyRowCase{"NoteZero", true, 0},
                                           LegacyRowCase{"NoteMinusOne", true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
