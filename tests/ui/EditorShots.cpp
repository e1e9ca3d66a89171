/*
 * Builds the pickers and editors with fixed sample input, shows them one after another and writes
 * what each draws to a PNG in the given folder. Each dialog is a local that stays shown until
 * saveEditorShots returns, so later pictures are taken with the earlier windows still open.
 */
#include "EditorShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/ui/editors/CCountDownAddDlg.h"
#include "alarmdesk/ui/editors/CNoteAddDlg.h"
#include "alarmdesk/ui/editors/CSelDayOfYearsDlg.h"
#include "alarmdesk/ui/editors/CSelIntervalDlg.h"
#include "alarmdesk/ui/editors/CSelMonthlyDlg.h"
#include "alarmdesk/ui/editors/CSelWeekDlg.h"

namespace {

bool shoot(QWidget& window, const QDir& out, const char* name) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    // Exposed does not mean fully painted, so the event loop runs 100 ms more before the grab.
    QTest::qWait(100);
    return window.grab().save(out.filePath(QString::fromLatin1(name)));
}

}  // namespace

bool saveEditorShots(const QDir& out, CClockManager& manager) {
    bool ok = true;
    CSelWeekDlg weekly(QStringLiteral("2,4,6,"));
    // shoot stands left of &&, so it runs even after a failure: one bad picture makes the result
    // false, yet the rest are still attempted.
    ok = shoot(weekly, out, "alarmdesk-picker-weekly.png") && ok;
    CSelMonthlyDlg monthly(QStringLiteral("1,15,28,"), false);
    ok = shoot(monthly, out, "alarmdesk-picker-monthly.png") && ok;
    CSelDayOfYearsDlg yearly(8, 15, true);
    ok = shoot(yearly, out, "alarmdesk-picker-yearly.png") && ok;
    CSelIntervalDlg interval(QStringLiteral("2024-03-01 08:00:00"), 1, 2, 30, nullptr,
                             &manager.clock());
    ok = shoot(interval, out, "alarmdesk-picker-interval.png") && ok;

    CCountDownAddDlg countdown(std::nullopt, manager);
    countdown.titleEdit()->setText(QStringLiteral("英语考试"));
    ok = shoot(countdown, out, "alarmdesk-editor-countdown.png") && ok;
    CNoteAddDlg note(std::nullopt, manager.store(), manager.clock());
    note.textEdit()->setPlainText(QStringLiteral(
        "周末计划：\n1. 上午去图书馆还书\n2. 下午给阳台的花换盆\n3. 晚上和家人视频"));
    ok = shoot(note, out, "alarmdesk-editor-note.png") && ok;
    return ok;
}
