#pragma once

#include <QStringList>

#include "velreader/speech/SpeechBackend.h"

namespace velmora::test {

// A speech backend that says nothing: it records what it is asked, and the
// test ends each utterance when it likes (finishCurrent).
class FakeSpeech final : public SpeechBackend {
public:
    struct Log {
        bool available = true;
        QStringList spoken;
        QStringList calls;  // "open", "cancel", "rate 25"
        int current = -1;   // id of the last utterance
    };

    explicit FakeSpeech(Log& log) : m_log(log) {}

    bool open(QString& reason) override {
        m_log.calls.append(QStringLiteral("open"));
        if (!m_log.available) {
            reason = QStringLiteral("没有语音服务");
        }
        return m_log.available;
    }
    int speak(const QString& text) override {
        m_log.spoken.append(text);
        m_log.current = static_cast<int>(m_log.spoken.size());
        return m_log.current;
    }
    void cancel() override { m_log.calls.append(QStringLiteral("cancel")); }
    void setRate(int rate) override { m_log.calls.append(QStringLiteral("rate %1").arg(rate)); }

    void finishCurrent() { emit finished(m_log.current); }
    void finish(int id) { emit finished(id); }

private:
    Log& m_log;
};

}  // namespace velmora::test
