#pragma once

#include <QObject>

class QWidget;

// Swallows Esc and Enter pressed anywhere in one window before the focused
// widget sees them: a focused push button would otherwise be clicked by
// Enter, and a dialog closed by Esc. Popups and other windows (a combo box's
// list, dialogs the window opens) keep their keys.
class EnterEscapeGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnterEscapeGuard)

public:
    // Watches the application's key presses for `window` while it lives.
    explicit EnterEscapeGuard(QWidget& window);
    ~EnterEscapeGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
};
