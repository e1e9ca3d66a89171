/*
 * Searches a book in slices so that the event loop keeps running. start() stores the range and the
 * written forms, startForm() takes the next form and searches a first slice at once, and the timer
 * drives runStep() for the rest. finish() then reports a hit, goes on to the next form, or reports
 * that nothing was found.
 */
#include "velreader/view/BookFinder.h"

#include <QInputDialog>
#include <QProgressDialog>

#include "shared/controls/OwnedModal.h"
#include "shared/platform/Gb18030.h"

BookFinder::BookFinder(QWidget* owner) : QObject(owner), m_pOwner(owner) {
    // An interval of 0 fires on each pass of the event loop, so input and painting get their turn
    // between slices.
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &BookFinder::runStep);
    setPrompt({});
}

void BookFinder::setPrompt(FindPrompt prompt) {
    if (!prompt) {
        prompt = [](QWidget* parent, const QString& last) -> std::optional<QString> {
            QInputDialog dialog(parent);
            dialog.setWindowTitle(tr("查找"));
            dialog.setLabelText(tr("查找内容："));
            dialog.setTextValue(last);
            if (velmora::controls::execOwnedModal(dialog) != QDialog::Accepted) {
                return std::nullopt;
            }
            return dialog.textValue();
        };
    }
    m_prompt = std::move(prompt);
}

std::optional<QString> BookFinder::ask() {
    std::optional<QString> text = m_prompt(m_pOwner, m_strFind);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

void BookFinder::start(const BookText& text, qint32 first, qint32 end, qint32 from,
                       const QString& typed, QStringList forms) {
    // Stops an earlier search before its range and text are overwritten.
    cancel();
    m_strFind = typed;
    m_text = text;
    m_nFirst = first;
    m_nEnd = end;
    m_nFrom = from;
    m_pendingForms = std::move(forms);
    // startForm() takes the first entry unasked, so the list must hold at least one.
    if (m_pendingForms.isEmpty()) {
        m_pendingForms.append(typed);
    }
    startForm();
}

void BookFinder::startForm() {
    // Offsets and pattern are in GB18030 bytes, the encoding the book's text is held in.
    const QByteArray pattern = velmora::platform::toGb18030(m_pendingForms.takeFirst());
    m_search = BookSearch(m_text, pattern, m_nFirst, m_nEnd, m_nFrom);
    runStep();
    if (!isRunning()) {
        return;
    }
    // A large book: show how far the search got and let the user stop it.
    m_pProgress =
        new QProgressDialog(tr("正在查找“%1”……").arg(m_strFind), tr("取消"), 0, 100, m_pOwner);
    m_pProgress->setObjectName(QStringLiteral("SearchProgress"));
    m_pProgress->setWindowTitle(tr("查找"));
    m_pProgress->setWindowModality(Qt::WindowModal);
    m_pProgress->setMinimumDuration(300);
    m_pProgress->setAttribute(Qt::WA_DeleteOnClose);
    m_pProgress->setValue(m_search.percent());
    connect(m_pProgress, &QProgressDialog::canceled, this, &BookFinder::cancel);
    m_stepTimer.start();
}

QProgressDialog* BookFinder::progressWindow() const {
    return m_pProgress.data();
}

// Ends the search without emitting found or notFound. finish() uses it too, to clear the timer and
// window after each form.
void BookFinder::cancel() {
    m_stepTimer.stop();
    m_search = {};
    if (m_pProgress) {
        // Closing a QProgressDialog emits canceled, which would call this method again, so the
        // connection is cut first. WA_DeleteOnClose then disposes of the window.
        m_pProgress->disconnect(this);
        m_pProgress->close();
    }
}

void BookFinder::runStep() {
    const BookSearch::State state = m_search.step(m_nStep);
    emit progress(m_search.percent());
    if (m_pProgress) {
        m_pProgress->setValue(m_search.percent());
    }
    if (state != BookSearch::State::Running) {
        finish(state == BookSearch::State::Found);
    }
}

void BookFinder::finish(bool wasFound) {
    // Both results are read before cancel() resets m_search.
    const qint32 byte = m_search.found();
    const qsizetype length = m_search.foundLength();
    cancel();
    // m_text is kept while forms remain, because startForm() searches it again.
    if (!wasFound && !m_pendingForms.isEmpty()) {
        startForm();
        return;
    }
    m_text.releaseResidentPages();
    m_text = {};
    m_pendingForms.clear();
    if (wasFound) {
        emit found(byte, length);
    } else {
        // Passes the text as typed, not the form tried last.
        emit notFound(m_strFind);
    }
}
