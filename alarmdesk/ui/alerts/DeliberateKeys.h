#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <chrono>

#include "shared/controls/KeyRepeats.h"

class QKeyEvent;
class QWidget;

// Lets the keyboard act on a window that pops up by itself (a reminder) only
// when the user means it. Until the window has been shown and active for the
// arming time it takes no key at all, so typing meant for another window, or
// a key still held when the user switched to it, does nothing. After that,
// keys that act (Space, Enter, Return, Esc) act on release, and only for a
// press that came while armed with no repeat since: a held key never acts.
// Space, Enter and Return then click the focused push button, check box or
// caption button; Esc asks for the window's close control.
class DeliberateKeys final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeliberateKeys)

public:
    static constexpr std::chrono::milliseconds kArmingTime{1000};
    // A release acts this long after it came, unless the press of a repeat
    // follows it (a busy program may see the two apart).
    static constexpr std::chrono::milliseconds kRepeatGrace{50};

    // Watches the key events for `window` while it lives.
    explicit DeliberateKeys(QWidget& window);
    ~DeliberateKeys() override;

    // Shown for the arming time: a click on a control that closes counts.
    bool isShownLongEnough() const;
    // Shown and active for the arming time: keys count.
    bool isArmed() const;

signals:
    // Esc was pressed and released while armed.
    void escapeReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands every window's key events to its DeliberateKeys: one filter on
    // the application however many windows there are.
    class Router;

    void watchWindow(const QEvent& event);
    // True when the key event is swallowed.
    bool filterKey(QWidget& target, QKeyEvent& key);
    void forget();
    // What the last deliberate release does, once no repeat has followed it.
    void act();

    QWidget& m_window;
    QElapsedTimer m_shown;   // invalid while hidden
    QElapsedTimer m_active;  // invalid while inactive
    velmora::controls::KeyRepeats m_repeats;
    // Keys that act, pressed while armed and not repeated since.
    QSet<quint32> m_freshPresses;
    // The release waiting to act: its key, whether it was Esc, where it went.
    QTimer m_pending;
    quint32 m_pendingKey = 0;
    bool m_pendingEscape = false;
    QPointer<QWidget> m_pendingTarget;
};
