#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <functional>

#include "alarmdesk/ui/editors/CAlarmAddDlg.h"
#include "alarmdesk/ui/editors/CCountDownAddDlg.h"
#include "alarmdesk/ui/editors/CNoteAddDlg.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/R360AroVuri.h"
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
    template <typename Dialog>
    void answerNext(std::function<void(Dialog&)> fill) {
        QTimer::singleShot(0, [this, fill] {
            ASSERT_TRUE(waitUntil(
                [] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()); }, 3000));
            auto& dialog = *qobject_cast<Dialog*>(QApplication::activeModalWidget());
            spinFor(100);  // the editors fill some lists just after opening
            fill(dialog);
            pressOk(dialog);
            answered = true;
        });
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

}  // namespace
