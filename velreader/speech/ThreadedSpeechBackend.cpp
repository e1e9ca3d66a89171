#include "velreader/speech/ThreadedSpeechBackend.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include "shared/platform/ThreadHandOff.h"

// What open() shares with the speech thread: a late answer still lands
// here after open() has stopped waiting, and the next open() sees it.
struct ThreadedSpeechBackend::OpenState {
    QMutex mutex;
    QWaitCondition answered;
    bool asked = false;
    bool done = false;
    bool ok = false;
    QString reason;
};

// The speech thread's side: owns the inner backend and translates its
// utterance ids into the outer object's. Everything posted to the thread
// goes through it, and it is deleted there last, so nothing posted can
// outlive it, even when the outer object has already gone.
class ThreadedSpeechBackend::Relay final : public QObject {
    Q_OBJECT

public:
    explicit Relay(std::unique_ptr<SpeechBackend> inner) : m_inner(std::move(inner)) {
        m_inner->setParent(nullptr);
        connect(m_inner.get(), &SpeechBackend::started, this, [this](int id) {
            if (const auto own = m_ids.constFind(id); own != m_ids.cend()) {
                emit started(*own);
            }
        });
        connect(m_inner.get(), &SpeechBackend::finished, this, [this](int id) {
            if (const int own = m_ids.take(id); own != 0) {
                emit finished(own);
            }
        });
    }

    void moveAllToThread(QThread* thread) {
        m_inner->moveToThread(thread);
        moveToThread(thread);
    }

    SpeechBackend& inner() { return *m_inner; }

    void speak(int own, const QString& text) {
        const int id = m_inner->speak(text);
        if (id < 0) {
            emit refused(own);
        } else {
            m_ids.insert(id, own);
        }
    }

    void cancel() {
        m_inner->cancel();
        m_ids.clear();
    }

signals:
    void started(int own);
    void finished(int own);
    void refused(int own);

private:
    std::unique_ptr<SpeechBackend> m_inner;
    QHash<int, int> m_ids;  // inner id -> outer id
};

ThreadedSpeechBackend::ThreadedSpeechBackend(std::unique_ptr<SpeechBackend> inner, Limits limits,
                                             QObject* parent)
    : SpeechBackend(parent),
      m_limits(limits),
      m_thread(new QThread),
      m_relay(new Relay(std::move(inner))),
      m_open(std::make_shared<OpenState>()) {
    m_thread->setObjectName(QStringLiteral("speech"));
    m_relay->moveAllToThread(m_thread);
    // Signal to signal: queued onto this object's thread.
    connect(m_relay, &Relay::started, this, &SpeechBackend::started);
    connect(m_relay, &Relay::finished, this, &SpeechBackend::finished);
    connect(m_relay, &Relay::refused, this, &SpeechBackend::refused);
    m_thread->start();
}

ThreadedSpeechBackend::~ThreadedSpeechBackend() {
    // The inner backend stops the service's speech and closes its
    // connection on its own thread, which then ends.
    disconnect(m_relay, nullptr, this, nullptr);
    Relay* relay = m_relay;
    QThread* thread = m_thread;
    post([relay, thread] {
        relay->cancel();
        delete relay;
        thread->quit();
    });
    if (thread->wait(m_limits.exitMs)) {
        delete thread;
    } else {
        // The service does not answer: the thread is left to finish (or to
        // end with the process) rather than hold up the exit.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
}

QString ThreadedSpeechBackend::timeoutReason() {
    return QStringLiteral("语音服务 speech-dispatcher 没有响应，请稍后再试。");
}

template <typename Work>
void ThreadedSpeechBackend::post(Work work) {
    velmora::platform::postTo(m_relay, std::move(work));
}

bool ThreadedSpeechBackend::open(QString& reason) {
    const std::shared_ptr<OpenState> state = m_open;
    QMutexLocker lock(&state->mutex);
    if (state->done && state->ok) {
        return true;
    }
    if (state->done || !state->asked) {
        // The first try, or again after a refusal; while an earlier try
        // has not answered, it is waited for once more instead.
        state->asked = true;
        state->done = false;
        Relay* relay = m_relay;
        post([relay, state] {
            QString why;
            const bool ok = relay->inner().open(why);
            const QMutexLocker answer(&state->mutex);
            state->ok = ok;
            state->reason = why;
            state->done = true;
            state->answered.wakeAll();
        });
    }
    if (!state->done) {
        state->answered.wait(&state->mutex, QDeadlineTimer(m_limits.openMs));
    }
    if (!state->done) {
        reason = timeoutReason();
        return false;
    }
    if (!state->ok) {
        reason = state->reason;
    }
    return state->ok;
}

int ThreadedSpeechBackend::speak(const QString& text) {
    const int own = ++m_nextId;
    Relay* relay = m_relay;
    post([relay, own, text] { relay->speak(own, text); });
    return own;
}

void ThreadedSpeechBackend::cancel() {
    Relay* relay = m_relay;
    post([relay] { relay->cancel(); });
}

void ThreadedSpeechBackend::setRate(int rate) {
    Relay* relay = m_relay;
    post([relay, rate] { relay->inner().setRate(rate); });
}

#include "ThreadedSpeechBackend.moc"
