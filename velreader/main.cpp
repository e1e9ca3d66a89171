#include <QApplication>

#include "velreader/frame/CMainFrame.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velReader"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    CMainFrame frame;
    frame.show();
    return QApplication::exec();
}
