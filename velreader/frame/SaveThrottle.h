#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Saves soon after any change, and at most once per delay however often
// things change: paging changes the reading position many times a second,
// and each change need not reach the disk at once, only soon enough that a
// crash or a power loss costs at most the delay of reading. The first change
// after a quiet spell is saved at once; later ones a delay after the last
// save. A save always runs from the event loop, never inside the change
// itself, when the state may be half made.
class SaveThrottle final {
    Q_DISABLE_COPY_MOVE(SaveThrottle)

public:
    static constexpr int kDelayMs = 2000;

    explicit SaveThrottle(std::function<void()> save, int delayMs = kDelayMs);

    // Something to save changed.
    void changed();
    // A save ran by other means just now: nothing is due any more.
    void saved();
    bool isDue() const { return m_timer.isActive(); }

private:
    void runSave();

    const int m_nDelayMs;
    QTimer m_timer;
    QElapsedTimer m_sinceSave;  // invalid until the first save
    std::function<void()> m_save;
};
