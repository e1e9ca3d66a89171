#include <QApplication>

#include "alarmdesk/ui/CalarmdeskDlg.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("alarmdesk"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    CalarmdeskDlg window;
    window.show();
    return QApplication::exec();
}
