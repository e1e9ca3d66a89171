#include "velreader/speech/SpeechDispatcherBackend.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <libspeechd.h>

#include "shared/platform/LoadedLibrary.h"
#include "shared/platform/ThreadHandOff.h"

namespace {

// The service's client library is opened with the first "朗读", not linked.
struct SpeechdLibrary {
    decltype(&spd_open2) open2 = nullptr;
    decltype(&spd_close) close = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_cancel) cancel = nullptr;
    decltype(&spd_set_notification_on) setNotificationOn = nullptr;
    decltype(&spd_set_language) setLanguage = nullptr;
    decltype(&spd_set_voice_rate) setVoiceRate = nullptr;

    // Null when the library is missing.
    static const SpeechdLibrary* get() {
        // Never destroyed: converters and connections kept to the end of
        // the process still close through it.
        static const SpeechdLibrary* library = new SpeechdLibrary;
        return library->m_bLoaded ? library : nullptr;
    }

private:
    SpeechdLibrary() {
        static const velmora::platform::LoadedLibrary speechd("libspeechd.so.2");
        m_bLoaded = speechd.resolve("spd_open2", open2) && speechd.resolve("spd_close", close) &&
                    speechd.resolve("spd_say", say) && speechd.resolve("spd_cancel", cancel) &&
                    speechd.resolve("spd_set_notification_on", setNotificationOn) &&
                    speechd.resolve("spd_set_language", setLanguage) &&
                    speechd.resolve("spd_set_voice_rate", setVoiceRate);
    }
    bool m_bLoaded = false;
};

// Only called once open() has found the library.
const SpeechdLibrary& speechd() {
    return *SpeechdLibrary::get();
}

// The callbacks carry no context: the one open backend.
std::atomic<SpeechDispatcherBackend*> g_backend{nullptr};

SPDConnection* spd(void* connection) {
    return static_cast<SPDConnection*>(connection);
}

}  // namespace

SpeechDispatcherBackend::SpeechDispatcherBackend(QObject* parent) : SpeechBackend(parent) {}

SpeechDispatcherBackend::~SpeechDispatcherBackend() {
    if (m_connection) {
        speechd().cancel(spd(m_connection));
        g_backend.store(nullptr);
        speechd().close(spd(m_connection));  // joins the notification thread
    }
}

bool SpeechDispatcherBackend::open(QString& reason) {
    if (m_connection) {
        return true;
    }
    if (g_backend.load()) {
        reason = QStringLiteral("朗读已在进行。");
        return false;
    }
    const QString missing =
        QStringLiteral("无法连接语音服务 speech-dispatcher，它可能没有安装或没有运行。");
    if (!SpeechdLibrary::get()) {
        reason = missing;
        return false;
    }
    char* error = nullptr;
    // Starts the user's service when it is installed but not running.
    SPDConnection* connection =
        speechd().open2("velReader", "reader", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (!connection) {
        reason = missing;
        if (error) {
            reason += QStringLiteral("\n") + QString::fromLocal8Bit(error);
            std::free(error);
        }
        return false;
    }
    m_connection = connection;
    g_backend.store(this);
    connection->callback_begin = [](size_t id, size_t client, SPDNotificationType type) {
        onEvent(id, client, type);
    };
    connection->callback_end = connection->callback_begin;
    speechd().setNotificationOn(spd(m_connection), SPD_BEGIN);
    speechd().setNotificationOn(spd(m_connection), SPD_END);
    // Mandarin; the module's own voice for it, as the user configured it.
    speechd().setLanguage(spd(m_connection), "zh");
    return true;
}

void SpeechDispatcherBackend::onEvent(size_t msgId, size_t, int state) {
    SpeechDispatcherBackend* backend = g_backend.load();
    if (!backend) {
        return;
    }
    const int id = static_cast<int>(msgId);
    const bool begin = state == SPD_EVENT_BEGIN;
    if (!begin && state != SPD_EVENT_END) {
        return;
    }
    // Posted to the backend's thread; dropped if the backend goes first.
    velmora::platform::postTo(backend, [backend, id, begin] {
        if (begin) {
            emit backend->started(id);
        } else {
            emit backend->finished(id);
        }
    });
}

int SpeechDispatcherBackend::speak(const QString& text) {
    if (!m_connection) {
        return -1;
    }
    return speechd().say(spd(m_connection), SPD_TEXT, text.toUtf8().constData());
}

void SpeechDispatcherBackend::cancel() {
    if (m_connection) {
        speechd().cancel(spd(m_connection));
    }
}

void SpeechDispatcherBackend::setRate(int rate) {
    if (m_connection) {
        speechd().setVoiceRate(spd(m_connection), std::clamp(rate, -100, 100));
    }
}
