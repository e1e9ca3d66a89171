// A stand-in program for the single-instance tests:
//   single_instance_probe GUARD window|alarm|nowindow [ARGUMENT...]
// Reports on stdout: "message:<text>" for each message box, "running" once it
// runs as the first copy, "2127" when asked to show its window through the
// alarm program's handler, "shown" when its window appears, "args:" and the
// arguments joined by "|" when a later copy hands some over. Ends when its
// standard input closes; exits with 3 when another copy runs.
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>

#include "shared/web/MessageBox.h"
#include "shared/web/SingleInstance.h"

namespace {
void report(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class ProbeWindow final : public QWidget {
protected:
    void showEvent(QShowEvent*) override { report(QStringLiteral("shown")); }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        return 2;
    }
    const QString guard = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    velmora::web::MessageBox::setHandler([](const velmora::web::MessageBoxRequest& request) {
        report(QStringLiteral("message:") + request.text);
        return QMessageBox::Ok;
    });
    QStringList arguments = QApplication::arguments().mid(3);
    if (!velmora::web::CheckSingleInstance(guard, arguments)) {
        return 3;
    }
    ProbeWindow window;  // starts hidden, as in the tray
    auto* guardObject = velmora::web::SingleInstanceGuard::current();
    QObject::connect(
        guardObject, &velmora::web::SingleInstanceGuard::argumentsReceived, &app,
        [](const QStringList& received) { report(QStringLiteral("args:") + received.join(u'|')); });
    if (mode == u"window") {
        guardObject->setMainWindow(&window);
    } else if (mode == u"alarm") {
        guardObject->setMainWindow(&window, [&window] {
            report(QStringLiteral("2127"));
            window.show();
        });
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            app.quit();
        }
    });
    report(QStringLiteral("running"));
    return QApplication::exec();
}
