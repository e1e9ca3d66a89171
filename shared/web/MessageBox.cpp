/*
 * Sends each request to the handler when one is set and otherwise builds a real box. inform() and
 * ask() go through show(), which returns only once there is an answer. informLater() has its own
 * path, because it must return while its box is still open.
 */
#include "shared/web/MessageBox.h"

#include <QCoreApplication>
#include <QThread>

#include "shared/controls/OwnedModal.h"

namespace velmora::web {

namespace {
// One handler for the whole program, made on first use.
MessageBox::Handler& handler() {
    static MessageBox::Handler h;
    return h;
}
}  // namespace

QMessageBox::StandardButton MessageBox::show(const MessageBoxRequest& request) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (handler()) {
        return handler()(request);
    }
    QMessageBox box(QMessageBox::NoIcon, request.caption, request.text, request.buttons,
                    request.parent);
    // The text may come from a server, a file name or a task title: never
    // let it become markup or a link.
    box.setTextFormat(Qt::PlainText);
    if (request.topMost) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    return static_cast<QMessageBox::StandardButton>(velmora::controls::execOwnedModal(box));
}

void MessageBox::inform(QWidget* parent, const QString& text, const QString& caption,
                        bool topMost) {
    show({parent, caption, text, QMessageBox::Ok, topMost});
}

void MessageBox::informLater(QWidget* parent, const QString& text) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (handler()) {
        // The answer is dropped: OK is the only button and the caller is not waiting.
        handler()({parent, QString(), text, QMessageBox::Ok, false});
        return;
    }
    // On the heap because the box outlives this call; WA_DeleteOnClose frees it, as no pointer is
    // kept.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool MessageBox::ask(QWidget* parent, const QString& text, const QString& caption, bool topMost) {
    const MessageBoxRequest request{parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                    topMost};
    // Anything but Yes counts as no, whatever a handler returns.
    return show(request) == QMessageBox::Yes;
}

void MessageBox::setHandler(Handler h) {
    handler() = std::move(h);
}

}  // namespace velmora::web
