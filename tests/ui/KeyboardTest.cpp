/*
 * Drives the main window and its dialogs by key presses alone and checks where the focus goes and
 * what each key sets off. KeyboardTest opens the window with a recording editor opener and waits
 * until it is active and started, because key presses are sent to the focus widget. The main
 * window tests then walk from control to control with Tab, while the parameterised test opens one
 * dialog per case and leaves it with Esc.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <functional>

#include "MainWindowFixture.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/editors/CAlarmAddDlg.h"
#include "alarmdesk/ui/editors/CCountDownAddDlg.h"
#include "alarmdesk/ui/editors/CNoteAddDlg.h"
#include "alarmdesk/ui/editors/CSelWeekDlg.h"
#include "alarmdesk/ui/main/CAboutDlg.h"
#include "alarmdesk/ui/settings/CSettingDlg.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/R360AroVuri.h"
#include "support/Wait.h"

using velmora::controls::CListCtrlCn;
using velmora::test::waitUntil;

// The alarm program used with the keyboard alone.
namespace {

// Stands in for the real editors: it notes the mode and id of a task edit and returns nullopt at
// once, so no dialog opens to hold up the test. The countdown and note calls leave no record.
class RecordingEditors final : public TaskEditorOpener {
public:
    struct Call {
        Mode mode;
        int id;
    };
    std::optional<int> EditTask(QWidget*, int, Mode mode, int id) override {
        calls.append({mode, id});
        return std::nullopt;
    }
    std::optional<int> EditCountDown(QWidget*, std::optional<int>) override { return std::nullopt; }
    std::optional<int> EditNote(QWidget*, std::optional<int>) override { return std::nullopt; }
    QList<Call> calls;
};

class KeyboardTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Off the hour: at 00:00:00 the first tick opens the hourly chime's
        // window, which takes the focus from the window under test whenever
        // that tick comes late.
        clock.set(at("2024-01-01 08:30:00"));
    }

    // The checks here are EXPECT, as gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns a reference.
    CalarmdeskDlg& start() {
        CalarmdeskDlg::Options o = options();
        o.editors = &editors;
        CalarmdeskDlg& w = open(o);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_TRUE(waitUntil([&] { return w.isStarted(); }));
        return w;
    }

    // Presses Tab (at most `limit` times) until `wanted` holds for the focus
    // widget; every widget on the way must be shown.
    QWidget* tabTo(const std::function<bool(QWidget*)>& wanted, int limit = 30,
                   Qt::KeyboardModifiers modifiers = {}) {
        // Each press goes to whichever widget has the focus by then, so the walk follows the real
        // tab order. The starting widget itself is never tested against `wanted`; after `limit`
        // presses without a match the result is null.
        for (int i = 0; i < limit; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && focus->isVisible())
                << (focus ? focus->metaObject()->className() : "no focus");
            if (focus && wanted(focus)) {
                return focus;
            }
        }
        return nullptr;
    }

    // gtest builds a new fixture for each test, so the list of calls starts empty every time.
    RecordingEditors editors;
};

TEST_F(KeyboardTest, TheTabsTheListLinksAndTheCaptionButtonsAreReachedByKeys) {
    const int id = addOnceAlarm("2024-01-02 08:00:00");
    CalarmdeskDlg& w = start();
    auto* bar = w.tab()->findChild<QTabBar*>();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_EQ(w.tab()->GetCurSel(), 1);

    auto* list = qobject_cast<CListCtrlCn*>(
        tabTo([](QWidget* focus) { return qobject_cast<CListCtrlCn*>(focus) != nullptr; }));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), w.page(1));
    EXPECT_EQ(list->currentIndex().row(), 0);  // the first row on arrival

    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_EQ(editors.calls.size(), 1);
    EXPECT_EQ(editors.calls[0].mode, TaskEditorOpener::Mode::Modify);
    EXPECT_EQ(editors.calls[0].id, id);

    // The answer is set before the key is pressed, since Delete asks its question straight away;
    // with No the single row must remain.
    messages.setNextAnswer(QMessageBox::No);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("确认删除？"));
    EXPECT_EQ(list->GetItemCount(), 1);

    // Esc and Enter stay inert in the main window, on the list too.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(list, key);
    }
    EXPECT_TRUE(w.isVisible());
    // Still the one call that F2 made: neither Return nor Enter opened an editor for the current
    // row.
    EXPECT_EQ(editors.calls.size(), 1);

    QWidget* minimise =
        tabTo([](QWidget* focus) { return focus->accessibleName() == QStringLiteral("最小化"); });
    ASSERT_NE(minimise, nullptr);
    QTest::keyClick(minimise, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return w.isMinimized(); }));
    w.OnExit();
}

TEST_F(KeyboardTest, TheClockOpensTheDateAndTimeSettingsWithSpaceAndTellsItsTime) {
    // Set before the window opens, replacing the 08:30:00 of SetUp, so the name read below must
    // carry the seconds too: 08:30:15.
    clock.set(at("2024-01-01 08:30:15"));
    CalarmdeskDlg& w = start();
    QWidget* face = w.page(0)->findChild<QWidget*>(QStringLiteral("id1000"));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(face)->text(QAccessible::Name),
              QStringLiteral("时钟 08:30:15"));
    // The string form of the signal is needed because `face` is a plain QWidget pointer, a type
    // that declares no doubleClicked.
    QSignalSpy opened(face, SIGNAL(doubleClicked()));
    face->setFocus();
    QTest::keyClick(face, Qt::Key_Space);
    EXPECT_EQ(opened.count(), 1);
    w.OnExit();
}

// Each dialog: Esc closes it as its Cancel does, and saves nothing.
struct DialogCase {
    // Holds a function and not a dialog, because the main window it needs exists only once the
    // test body runs.
    const char* name;
    std::function<QDialog*(CalarmdeskDlg&)> make;
};

class DialogEscapeTest : public KeyboardTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogEscapeTest, EscapeClosesTheDialogAsCancel) {
    CalarmdeskDlg& w = start();
    const size_t tasks = w.clockManager().ActiveTasks().size();
    QDialog* dialog = GetParam().make(w);
    // The dialog must outlive its closing: its visibility and result are read after Esc, and the
    // test deletes it itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // Some control of the dialog takes the focus when it opens.
    ASSERT_TRUE(waitUntil([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog;
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "no focus");
    QWidget* focus = QApplication::focusWidget();
    // Sent to the focused control and not to the dialog, so this also shows that the control lets
    // Esc through.
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(w.clockManager().ActiveTasks().size(), tasks);
    EXPECT_TRUE(w.isVisible());
    delete dialog;
    w.OnExit();
}

// The last argument turns a case's name into the test's suffix, as in
// Dialogs/DialogEscapeTest.EscapeClosesTheDialogAsCancel/WeekPicker. Names must therefore be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogEscapeTest,
    ::testing::Values(
        DialogCase{"AlarmEditor",
                   [](CalarmdeskDlg& w) -> QDialog* {
                       return new CAlarmAddDlg(TaskEditorOpener::Mode::Add, -1, w.clockManager(),
                                               &w);
                   }},
        DialogCase{"CountdownEditor",
                   [](CalarmdeskDlg& w) -> QDialog* {
                       return new CCountDownAddDlg(std::nullopt, w.clockManager(), &w);
                   }},
        DialogCase{"WeekPicker",
                   [](CalarmdeskDlg& w) -> QDialog* { return new CSelWeekDlg(QString(), &w); }},
        DialogCase{
            "Settings",
            [](CalarmdeskDlg& w) -> QDialog* { return new CSettingDlg(w.settingsFile(), &w); }},
        DialogCase{"About", [](CalarmdeskDlg& w) -> QDialog* { return new CAboutDlg(&w); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
