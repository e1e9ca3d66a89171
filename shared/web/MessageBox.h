#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace velmora::web {

// What a message box asks: everything a test needs to check its wording.
struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString caption;  // empty: the box has no caption of its own
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    bool topMost = false;
};

// The one place the programs show simple message boxes, so tests can answer
// them instead of blocking on a modal loop. Must be called on the GUI thread.
class MessageBox final {
public:
    MessageBox() = delete;

    // Shows the box modally and returns the button the user chose.
    static QMessageBox::StandardButton show(const MessageBoxRequest& request);

    // A box with an OK button.
    static void inform(QWidget* parent, const QString& text, const QString& caption = QString(),
                       bool topMost = false);
    // A box with an OK button that is shown without waiting for it: no event
    // loop runs inside the caller, so the program may quit, or go on with
    // anything, while the box is up. Modal to `parent`'s window.
    static void informLater(QWidget* parent, const QString& text);
    // A Yes/No question; true on Yes.
    static bool ask(QWidget* parent, const QString& text, const QString& caption,
                    bool topMost = false);

    // While a handler is set no box appears: each request goes to the handler
    // and its result is the answer. An empty handler restores real boxes.
    using Handler = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;
    static void setHandler(Handler handler);
};

}  // namespace velmora::web
