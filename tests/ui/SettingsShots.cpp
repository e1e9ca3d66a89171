/*
 * Shows three windows in turn and saves a picture of each: two go through the caller's `save`,
 * while the chime window, which slides, is grabbed here once its slide has ended.
 */
#include "SettingsShots.h"

#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "alarmdesk/ui/settings/Autorun.h"
#include "alarmdesk/ui/settings/CAutoRunWarmDlg.h"
#include "alarmdesk/ui/settings/CSettingDlg.h"
#include "alarmdesk/ui/settings/CShowZDDlg.h"

bool saveSettingsShots(const QDir& out, const Clock& clock, const SaveShot& save) {
    QTemporaryDir folder;
    CSettingDlg settings(folder.filePath(QStringLiteral("setting.ini")));
    bool ok = save(settings, out.filePath(QStringLiteral("alarmdesk-settings.png")));

    QPointer<CShowZDDlg> chime = CShowZDDlg::Show(clock);
    QEventLoop slid;
    QObject::connect(chime, &CShowZDDlg::slideFinished, &slid, &QEventLoop::quit);
    slid.exec();
    QTest::qWait(300);  // the page gives up on the closed port
    // The grab stands left of `&& ok`, so it runs even when an earlier picture failed.
    ok = chime->grab().save(out.filePath(QStringLiteral("alarmdesk-chime.png"))) && ok;
    delete chime.data();

    CAutoRunWarmDlg prompt(QString::fromUtf16(autorun::kShortcutName));
    ok = save(prompt, out.filePath(QStringLiteral("alarmdesk-autorun.png"))) && ok;
    return ok;
}
