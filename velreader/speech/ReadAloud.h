#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <memory>

#include "velreader/text/BookText.h"

class SpeechBackend;

// Reads the open book aloud from a given byte on, a sentence at a time,
// through a speech backend: the next sentence is queued when the one before
// has been said, so a pause, a stop or a change of speed acts at once; a
// paused sentence is said again from its start when reading resumes. It
// runs on through the chapters to the end of the book and reports the bytes
// of each sentence as it begins, for the view to show them. Holds no widget.
class ReadAloud final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadAloud)

public:
    enum class State { Stopped, Playing, Paused };
    // Rates the user chooses from, in the backend's units.
    static constexpr int kRates[] = {-50, -25, 0, 25, 50};

    explicit ReadAloud(std::unique_ptr<SpeechBackend> backend, QObject* parent = nullptr);
    ~ReadAloud() override;

    // Starts reading `text` at byte `from`; false, with the reason for the
    // user, when there is no speech service (nothing else changes then).
    bool play(const BookText& text, qint32 from, QString& reason);
    void pause();
    void resume();
    // Stops and forgets the book; the place reached stays readable.
    void stop();
    void setRate(int rate);
    int rate() const { return m_nRate; }

    State state() const { return m_state; }
    // The first byte of the sentence being read (or the last one read).
    qint32 reached() const { return m_nReached; }

signals:
    // A sentence of the book's bytes [first, end) is being said.
    void sentenceStarted(qint32 first, qint32 end);
    void stateChanged(ReadAloud::State state);

private:
    struct Sentence {
        qint32 first;
        qint32 end;
        QString text;
    };

    // Cuts the next block of the book into sentences; false at its end.
    bool refill();
    void speakNext();
    void onStarted(int id);
    void onFinished(int id);
    void setState(State state);

    std::unique_ptr<SpeechBackend> m_backend;
    bool m_bOpen = false;
    State m_state = State::Stopped;
    BookText m_text;
    qint32 m_nNext = 0;  // first byte not yet cut into sentences
    std::deque<Sentence> m_queue;
    Sentence m_current{0, 0, {}};
    int m_nSpeaking = -1;  // id of the utterance being said
    qint32 m_nReached = 0;
    int m_nRate = 0;
};
