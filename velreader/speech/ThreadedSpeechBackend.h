#pragma once

#include <QThread>

#include <memory>

#include "velreader/speech/SpeechBackend.h"

// Runs another speech backend on a thread of its own, so that a speech
// service that is slow or hangs never stalls the window: every call but
// open() returns at once, open() waits a bounded time, and destruction waits
// a bounded time for the service before letting the thread go.
//
// Utterance ids are this object's own: speak() hands one out at once, and
// the inner backend's started/finished reports are translated back to it.
// An utterance the inner backend refuses is reported through refused().
class ThreadedSpeechBackend final : public SpeechBackend {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThreadedSpeechBackend)

public:
    struct Limits {
        int openMs = 3000;  // how long open() waits for the service
        int exitMs = 1000;  // how long destruction waits for the service
    };

    explicit ThreadedSpeechBackend(std::unique_ptr<SpeechBackend> inner, QObject* parent = nullptr)
        : ThreadedSpeechBackend(std::move(inner), Limits{}, parent) {}
    ThreadedSpeechBackend(std::unique_ptr<SpeechBackend> inner, Limits limits,
                          QObject* parent = nullptr);
    ~ThreadedSpeechBackend() override;

    bool open(QString& reason) override;
    int speak(const QString& text) override;
    void cancel() override;
    void setRate(int rate) override;

    static QString timeoutReason();

private:
    struct OpenState;
    class Relay;
    // Runs `work` on the speech thread.
    template <typename Work>
    void post(Work work);

    const Limits m_limits;
    QThread* m_thread;
    Relay* m_relay;  // lives on m_thread, owns the inner backend; deleted there
    std::shared_ptr<OpenState> m_open;
    int m_nextId = 0;
};
