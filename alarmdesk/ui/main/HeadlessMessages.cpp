/*
 * Installs a message box handler on Qt's two screenless platforms that prints the text and answers
 * at once; elsewhere it changes nothing.
 */
#include "alarmdesk/ui/main/HeadlessMessages.h"

#include <QGuiApplication>
#include <QTextStream>

#include "shared/web/MessageBox.h"

bool reportMessagesWithoutScreen() {
    // Needs the application object to exist: before that the name is empty and no handler would be
    // set.
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen" && platform != u"minimal") {
        return false;
    }
    velmora::web::MessageBox::setHandler([](const velmora::web::MessageBoxRequest& request) {
        QTextStream err(stderr);
        err << "message: "
            << QString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            << Qt::endl;
        return request.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
    return true;
}
