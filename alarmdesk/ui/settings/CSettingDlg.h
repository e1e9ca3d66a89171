#pragma once

#include "shared/controls/ClxDialog.h"
#include "shared/controls/SkinPalette.h"

class QButtonGroup;
class QCheckBox;

// "系统设置": starting with the desktop, the hourly chime mode, whether new
// alarms wake the computer, the skin and a way to the network time sync. OK
// writes the chime mode, the wake default and the skin to setting.ini and
// turns the autostart entry on or off; an entry already present is left as
// it is. A new skin shows in the windows opened after.
class CSettingDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSettingDlg)

public:
    // `settingsFile`: setting.ini, whose key zdbs of section alarmdesk holds
    // the chime mode.
    explicit CSettingDlg(QString settingsFile, QWidget* parent = nullptr);

    // Modal to the window it belongs to.
    int DoModal();
    // The chime mode chosen (after OK: the one written).
    int chimeMode() const;
    // The skin stored in `settingsFile` (key skin of section alarmdesk).
    static velmora::controls::SkinChoice storedSkin(const QString& settingsFile);

signals:
    // "网络校时" was pressed; the dialog stays open.
    void timeSyncRequested();

protected:
    void accept() override;

private:
    void buildControls();
    void OnInitDialog();

    QString m_strSettingsFile;
    int m_nStoredMode = 0;
    QCheckBox* m_pAutorun = nullptr;  // 1057
    QCheckBox* m_pWakeNewAlarms = nullptr;
    QButtonGroup* m_pChimeModes = nullptr;
    QButtonGroup* m_pSkins = nullptr;  // by SkinChoice
};
