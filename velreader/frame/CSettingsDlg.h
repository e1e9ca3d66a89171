#pragma once

#include <QDialog>

// The reader's settings dialog. It holds no settings yet: OK and Cancel both
// just close it.
class CSettingsDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSettingsDlg)

public:
    explicit CSettingsDlg(QWidget* parent = nullptr);
};
