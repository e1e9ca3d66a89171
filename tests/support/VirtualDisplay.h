#pragma once

#include <QProcess>
#include <QString>

namespace velmora::test {

// A private virtual X server (Xvfb) on a free display, for tests whose child
// processes need real X11 windows, key grabs or key presses. Ends with the
// object.
class VirtualDisplay final {
    Q_DISABLE_COPY_MOVE(VirtualDisplay)

public:
    explicit VirtualDisplay(const QString& screen = QStringLiteral("1024x768x24"));
    ~VirtualDisplay();

    // ":<number>", or empty when the server did not start.
    const QString& display() const { return m_display; }
    // This process's environment pointed at the display (xcb platform).
    QProcessEnvironment environment() const;

private:
    void start(const QString& screen);
    void stop();

    QProcess m_xvfb;
    QString m_display;
};

}  // namespace velmora::test
