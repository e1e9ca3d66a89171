#pragma once

#include <QRect>
#include <QTimer>
#include <QVariantAnimation>

#include "shared/controls/ClxDialog.h"

class ChimeClockView;
class ChimePagePanel;
class Clock;

// The hourly chime window "整点报时": a small top-most window without a
// taskbar entry that slides up into the bottom-right corner of the work area,
// stays 15 seconds, slides back down and deletes itself. It never takes the
// focus: the window the user works in keeps it.
//
// It shows the maker's chime page when that page loads with its element
// "load_ok", and otherwise (also while the page loads) its own page: the
// clock line above the program's built-in panel page.
class CShowZDDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CShowZDDlg)

public:
    static constexpr int TIMER_CLOSE = 1424;
    static constexpr int kShowMs = 15000;
    static constexpr int kSlideMs = 800;
    // 168 x 94 dialog units of the classic dialog font.
    static constexpr QSize kClientSize{252, 141};
    static constexpr int kCaptionHeight = 24;
    // The window's title; the caption band shows none.
    static inline const QString kTitle = QStringLiteral("整点报时");

    // Creates the window for `clock` (which must outlive it) and slides it in.
    static CShowZDDlg* Show(const Clock& clock);

    // Timer TIMER_CLOSE: slide out, then close for good.
    void OnTimer(int nIDEvent);

    const QTimer& closeTimer() const { return m_closeTimer; }
    bool isSliding() const { return m_slide.state() == QAbstractAnimation::Running; }
    // Where the window rests: the bottom-right corner of the work area.
    QRect restingGeometry() const { return m_rcRest; }
    bool showsServerPage() const;
    ChimeClockView* clockPage() const { return m_pClock; }
    ChimePagePanel* serverPage() const { return m_pPanel; }

signals:
    // A slide has ended; `in` tells which one.
    void slideFinished(bool in);

protected:
    // Esc closes at once; Enter and F5 do nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit CShowZDDlg(const Clock& clock);

    void OnInitDialog();
    void slide(bool in);
    // Shows the top `rows` rows of the window, its bottom edge on the work
    // area's bottom edge.
    void showRows(int rows);
    void slideEnded();

    QTimer m_closeTimer;
    QVariantAnimation m_slide;
    bool m_bSlidingIn = true;
    QRect m_rcRest;
    ChimeClockView* m_pClock = nullptr;
    ChimePagePanel* m_pPanel = nullptr;
};
