#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

#include "velreader/text/BookSearch.h"

class QProgressDialog;
class QWidget;

// Finding in the open book for the reading view: asks for the text, looks
// for it a step at a time from the event loop (one written form after
// another until one is found) and, for a large book, shows how far it got in
// a progress window that can stop it.
class BookFinder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BookFinder)

public:
    // Asks for the text to find, offering the last one; no value when the
    // user cancels.
    using FindPrompt = std::function<std::optional<QString>(QWidget* parent, const QString& last)>;

    // `owner` parents the prompt and the progress window.
    explicit BookFinder(QWidget* owner);

    // Replaces the input dialog; an empty prompt restores it.
    void setPrompt(FindPrompt prompt);
    // The text typed, none when the user cancelled or typed nothing.
    std::optional<QString> ask();
    const QString& lastText() const { return m_strFind; }
    // F3 repeats `text` from now on.
    void remember(const QString& text) { m_strFind = text; }

    // Looks for `typed` in the book's bytes [first, end) from `from` on,
    // as each of `forms` in turn (the typed text as the book writes it).
    void start(const BookText& text, qint32 first, qint32 end, qint32 from, const QString& typed,
               QStringList forms);
    void cancel();
    bool isRunning() const { return m_search.state() == BookSearch::State::Running; }
    void setStep(qsizetype bytes) { m_nStep = bytes; }
    QProgressDialog* progressWindow() const;

signals:
    void progress(int percent);
    void found(qint32 byte, qsizetype length);
    // None of the forms is in the book.
    void notFound(const QString& typed);

private:
    void startForm();
    void runStep();
    void finish(bool found);

    QWidget* m_pOwner;
    FindPrompt m_prompt;
    QString m_strFind;  // the last text looked for
    BookText m_text;
    qint32 m_nFirst = 0;
    qint32 m_nEnd = 0;
    qint32 m_nFrom = 0;
    QStringList m_pendingForms;
    BookSearch m_search;
    QTimer m_stepTimer;
    QPointer<QProgressDialog> m_pProgress;
    qsizetype m_nStep = 4 * 1024 * 1024;
};
