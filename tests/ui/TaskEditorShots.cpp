/*
 * Opens the three task editors in add mode, fills in sample values through their numbered controls
 * and saves a picture of each, with a second one of the alarm editor in its lunar layout. Each
 * editor lives in its own block, so it is destroyed before the next one opens.
 */
#include "TaskEditorShots.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include "alarmdesk/ui/editors/CAlarmAddDlg.h"
#include "alarmdesk/ui/editors/CAppAddDlg.h"
#include "alarmdesk/ui/editors/CPowerOffAddDlg.h"

namespace {

template <class T>
T* control(const QWidget& dialog, int id) {
    return dialog.findChild<T*>(QStringLiteral("id%1").arg(id));
}

// Returns false if the window does not appear, the lunar lists stay unfilled or the picture cannot
// be saved. The wait for the lists also lets the caller select entries in them afterwards.
bool grab(CTaskEditorDlg& editor, const QString& path) {
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor) ||
        !QTest::qWaitFor([&editor] { return editor.lunarListsFilled(); })) {
        return false;
    }
    QTest::qWait(200);
    return editor.grab().save(path);
}

void selectData(const QWidget& dialog, int id, int data) {
    QComboBox* list = control<QComboBox>(dialog, id);
    list->setCurrentIndex(list->findData(data));
}

}  // namespace

bool saveTaskEditorShots(CClockManager& manager, const QDir& out) {
    using Mode = TaskEditorOpener::Mode;
    bool ok = true;
    {
        CAlarmAddDlg alarm(Mode::Add, -1, manager);
        control<QComboBox>(alarm, 1081)->setEditText(QStringLiteral("该下班啦"));
        control<QTimeEdit>(alarm, 1013)->setTime(QTime(17, 30, 0));
        control<QPlainTextEdit>(alarm, 1022)
            ->setPlainText(QStringLiteral("收拾桌面，关好窗户，记得带上雨伞。"));
        // The call stands left of && so that a later picture is still taken after an earlier one
        // failed, while ok keeps the failure.
        ok = grab(alarm, out.filePath(QStringLiteral("alarmdesk-editor-alarm.png"))) && ok;

        control<QRadioButton>(alarm, 1084)->click();
        // These selections need filled lists, which the first grab has waited for.
        selectData(alarm, 1087, 2025);
        selectData(alarm, 1088, 8);
        selectData(alarm, 1089, 15);
        control<QComboBox>(alarm, 1081)->setEditText(QStringLiteral("中秋赏月"));
        ok = grab(alarm, out.filePath(QStringLiteral("alarmdesk-editor-alarm-lunar.png"))) && ok;
    }
    {
        CAppAddDlg program(Mode::Add, -1, manager);
        control<QLineEdit>(program, 1006)->setText(QStringLiteral("每晚备份"));
        control<QLineEdit>(program, 1023)->setText(QStringLiteral("/usr/local/bin/备份照片.sh"));
        control<QRadioButton>(program, 1008)->click();
        ok = grab(program, out.filePath(QStringLiteral("alarmdesk-editor-program.png"))) && ok;
    }
    {
        CPowerOffAddDlg powerOff(Mode::Add, -1, manager);
        control<QLineEdit>(powerOff, 1006)->setText(QStringLiteral("下班关机"));
        control<QTimeEdit>(powerOff, 1013)->setTime(QTime(18, 0, 0));
        ok = grab(powerOff, out.filePath(QStringLiteral("alarmdesk-editor-poweroff.png"))) && ok;
    }
    return ok;
}
