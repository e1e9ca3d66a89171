#pragma once

#include <QProcess>
#include <QString>

namespace velmora::test {

class VirtualDisplay;

// A window manager (openbox) on a virtual display, so that windows meet the
// rules of a desktop: who gets the focus when a window appears or is
// clicked, stacking, the screen's work area. Ends with the object.
class WindowManager final {
    Q_DISABLE_COPY_MOVE(WindowManager)

public:
    explicit WindowManager(const VirtualDisplay& display);
    ~WindowManager();

    // Starts openbox and waits until it manages the screen. False, with
    // problem() telling why, when it cannot.
    bool start();
    void stop();
    const QString& problem() const { return m_problem; }

private:
    const VirtualDisplay& m_display;
    QProcess m_openbox;
    QString m_problem;
};

}  // namespace velmora::test
