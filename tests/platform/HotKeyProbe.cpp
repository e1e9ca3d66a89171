// A stand-in program for the global hot key tests:
//   hot_key_probe            registers Alt+Q
// Reports on stdout "registered" or "failed", then "activated" for each press.
// Ends when its standard input closes.
#include <unistd.h>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdio>

#include "shared/platform/GlobalHotKey.h"

namespace {
void report(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    velmora::platform::GlobalHotKey hotKey(Qt::AltModifier, Qt::Key_Q);
    report(hotKey.isRegistered() ? "registered" : "failed");
    QObject::connect(&hotKey, &velmora::platform::GlobalHotKey::activated, &app,
                     [] { report("activated"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            app.quit();
        }
    });
    return QGuiApplication::exec();
}
