#pragma once

#include <QWidget>

// The alarm program's main window.
class CalarmdeskDlg final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalarmdeskDlg)

public:
    explicit CalarmdeskDlg(QWidget* parent = nullptr);
};
