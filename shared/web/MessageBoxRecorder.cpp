/*
 * Records through MessageBox's handler, which captures this object and so must be removed before
 * the object is gone.
 */
#include "shared/web/MessageBoxRecorder.h"

namespace velmora::web {

MessageBoxRecorder::MessageBoxRecorder() {
    MessageBox::setHandler([this](const MessageBoxRequest& request) {
        m_shown.append(request);
        if (!m_answers.isEmpty()) {
            return m_answers.takeFirst();
        }
        return request.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    // Real boxes return, not a handler set earlier.
    MessageBox::setHandler({});
}

}  // namespace velmora::web
