#pragma once

#include "velreader/speech/SpeechBackend.h"

// Reading aloud through speech-dispatcher (libspeechd): the Mandarin voice
// of the user's configured output module (espeak-ng unless the user chose
// another), at the user's configured rate unless told otherwise. The
// service's notifications arrive on its own thread and are handed to this
// object's thread. One connection per process.
class SpeechDispatcherBackend final : public SpeechBackend {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeechDispatcherBackend)

public:
    explicit SpeechDispatcherBackend(QObject* parent = nullptr);
    ~SpeechDispatcherBackend() override;

    bool open(QString& reason) override;
    int speak(const QString& text) override;
    void cancel() override;
    void setRate(int rate) override;

private:
    static void onEvent(size_t msgId, size_t clientId, int state);

    void* m_connection = nullptr;  // the library's SPDConnection
};
