#include "shared/platform/CSoundPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <QFile>
#include <mutex>

#include "shared/platform/ProgramFolders.h"

namespace velmora::platform {

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;  // about 23 ms: a stop is heard at once
constexpr int kMixChannels = 16;

// The process-wide audio output. It is opened by the first sound and closed
// after the last one, so an idle program holds no audio stream. All SDL calls
// of the players go through its mutex; players may live on different threads.
class MixerOutput {
public:
    static MixerOutput& instance() {
        static MixerOutput output;
        return output;
    }

    std::mutex& mutex() { return m_mutex; }

    // Counts one more open sound, opening the output when it is the first.
    // Returns false when there is no usable audio output.
    bool acquire() {
        if (m_users == 0 && !open()) {
            return false;
        }
        ++m_users;
        return true;
    }

    void release() {
        if (m_users > 0 && --m_users == 0) {
            Mix_CloseAudio();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    int nextId() { return ++m_lastId; }

private:
    bool open() {
        // SDL would otherwise take over SIGINT and SIGTERM from the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        if (Mix_OpenAudioDevice(
                kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferFrames, nullptr,
                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
        Mix_AllocateChannels(kMixChannels);
        return true;
    }

    std::mutex m_mutex;
    int m_users = 0;
    int m_lastId = 0;
};

Mix_Chunk* loadSound(const QString& path) {
    if (path.isEmpty()) {
        return nullptr;
    }
    return Mix_LoadWAV(QFile::encodeName(path).constData());
}

// Plays on any free mixing channel, adding channels when all are busy.
int playOnFreeChannel(Mix_Chunk* chunk, bool loop) {
    const int loops = loop ? -1 : 0;
    int channel = Mix_PlayChannel(-1, chunk, loops);
    if (channel < 0) {
        Mix_AllocateChannels(Mix_AllocateChannels(-1) + kMixChannels);
        channel = Mix_PlayChannel(-1, chunk, loops);
    }
    return channel;
}

}  // namespace

QString CSoundPlayer::builtInSoundName() {
    return QStringLiteral("默认提示音");
}

QString CSoundPlayer::builtInSoundPath() {
    return GetProgramDir() + QStringLiteral("/sound/defult.wav");
}

CSoundPlayer::~CSoundPlayer() {
    Stop();
}

int CSoundPlayer::Play(const QString& name, bool fallBack, bool loop) {
    Stop();
    const QString path = name == builtInSoundName() ? builtInSoundPath() : name;

    MixerOutput& output = MixerOutput::instance();
    const std::lock_guard lock(output.mutex());
    if (!output.acquire()) {
        return -1;
    }
    QString played = path;
    Mix_Chunk* chunk = loadSound(path);
    if (chunk == nullptr && fallBack) {
        played = builtInSoundPath();
        chunk = loadSound(played);
    }
    if (chunk == nullptr || playOnFreeChannel(chunk, loop) < 0) {
        Mix_FreeChunk(chunk);
        output.release();
        return -1;
    }
    m_chunk = chunk;
    m_strPath = played;
    m_nDeviceID = output.nextId();
    return m_nDeviceID;
}

void CSoundPlayer::Stop() {
    if (m_nDeviceID == -1) {
        return;
    }
    MixerOutput& output = MixerOutput::instance();
    const std::lock_guard lock(output.mutex());
    // Freeing a chunk halts every channel that plays it, and only this one.
    Mix_FreeChunk(m_chunk);
    m_chunk = nullptr;
    m_strPath.clear();
    m_nDeviceID = -1;
    output.release();
}

}  // namespace velmora::platform
