#pragma once

#include <QObject>

class QToolBar;

// Keeps every command of a tool bar on it: the buttons show their texts
// beside the icons while the bar has room for them, and only their icons
// when it has not (a narrow window, a large desktop font), so that nothing
// moves into the bar's overflow menu.
class ToolBarFit final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolBarFit)

public:
    // Watches `bar` and the window it sits in; owned by `bar`.
    explicit ToolBarFit(QToolBar* bar);

    // Chooses the button style for the room the bar has now.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitSoon();

    QToolBar* m_pBar;
    bool m_bQueued = false;
};
