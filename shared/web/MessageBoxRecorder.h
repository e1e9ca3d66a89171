#pragma once

#include <QList>
#include <QMessageBox>

#include "shared/web/MessageBox.h"

namespace velmora::web {

// For tests: while it lives, message boxes are recorded instead of shown and
// answered from a queue of next answers (then with the box's "no" answer:
// No for a question, otherwise OK).
class MessageBoxRecorder final {
    Q_DISABLE_COPY_MOVE(MessageBoxRecorder)

public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();

    void setNextAnswer(QMessageBox::StandardButton answer) { m_answers.append(answer); }
    const QList<MessageBoxRequest>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    QList<MessageBoxRequest> m_shown;
    QList<QMessageBox::StandardButton> m_answers;
};

}  // namespace velmora::web
