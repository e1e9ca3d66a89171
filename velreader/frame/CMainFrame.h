#pragma once

#include <QMainWindow>

// The reader's main frame.
class CMainFrame final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMainFrame)

public:
    explicit CMainFrame(QWidget* parent = nullptr);
};
