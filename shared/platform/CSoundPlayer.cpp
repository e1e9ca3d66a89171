#include "shared/platform/CSoundPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <QFile>
#include <mutex>

#include "shared/platform/ProgramFolders.h"

namespace velmora::platform {

namespace {

// SDL and its mixer are loaded with the first sound rather than at start:
// together with the codec and sound-server libraries they pull in, they would
// cost every start dozens of libraries and an idle program about 4 MB.
class AudioLibrary {
public:
    // Loads the libraries once; false when they are missing (then there is
    // no sound, as without an audio output).
    static const AudioLibrary* get() {
        static const AudioLibrary library;
        return library.m_bLoaded ? &library : nullptr;
    }

    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_RWFromFile) RWFromFile = nullptr;
    decltype(&Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&Mix_Init) Init = nullptr;
    decltype(&Mix_Quit) Quit = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;

private:
    AudioLibrary() {
        // Kept loaded for the rest of the process, as a linked library is.
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        m_bLoaded = sdl != nullptr && mixer != nullptr && resolve(sdl, "SDL_SetHint", SetHint) &&
                    resolve(sdl, "SDL_InitSubSystem", InitSubSystem) &&
                    resolve(sdl, "SDL_QuitSubSystem", QuitSubSystem) &&
                    resolve(sdl, "SDL_RWFromFile", RWFromFile) &&
                    resolve(mixer, "Mix_OpenAudioDevice", OpenAudioDevice) &&
                    resolve(mixer, "Mix_Init", Init) && resolve(mixer, "Mix_Quit", Quit) &&
                    resolve(mixer, "Mix_CloseAudio", CloseAudio) &&
                    resolve(mixer, "Mix_AllocateChannels", AllocateChannels) &&
                    resolve(mixer, "Mix_LoadWAV_RW", LoadWAV_RW) &&
                    resolve(mixer, "Mix_PlayChannelTimed", PlayChannelTimed) &&
                    resolve(mixer, "Mix_FreeChunk", FreeChunk);
    }

    template <typename Function>
    static bool resolve(void* library, const char* name, Function& function) {
        function = reinterpret_cast<Function>(dlsym(library, name));
        return function != nullptr;
    }

    bool m_bLoaded = false;
};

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
            m_pAudio->CloseAudio();
            m_pAudio->Quit();
            m_pAudio->QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    // The libraries; set while the output is acquired.
    const AudioLibrary& audio() const { return *m_pAudio; }

    int nextId() { return ++m_lastId; }

private:
    bool open() {
        m_pAudio = AudioLibrary::get();
        if (m_pAudio == nullptr) {
            return false;
        }
        const AudioLibrary& audio = *m_pAudio;
        // SDL would otherwise take over SIGINT and SIGTERM from the program.
        audio.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (audio.InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        if (audio.OpenAudioDevice(
                kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferFrames, nullptr,
                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
            audio.QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        audio.Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
        audio.AllocateChannels(kMixChannels);
        return true;
    }

    std::mutex m_mutex;
    const AudioLibrary* m_pAudio = nullptr;
    int m_users = 0;
    int m_lastId = 0;
};

Mix_Chunk* loadSound(const AudioLibrary& audio, const QString& path) {
    if (path.isEmpty()) {
        return nullptr;
    }
    return audio.LoadWAV_RW(audio.RWFromFile(QFile::encodeName(path).constData(), "rb"), 1);
}

// Plays on any free mixing channel, adding channels when all are busy.
int playOnFreeChannel(const AudioLibrary& audio, Mix_Chunk* chunk, bool loop) {
    const int loops = loop ? -1 : 0;
    int channel = audio.PlayChannelTimed(-1, chunk, loops, -1);
    if (channel < 0) {
        audio.AllocateChannels(audio.AllocateChannels(-1) + kMixChannels);
        channel = audio.PlayChannelTimed(-1, chunk, loops, -1);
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
    const AudioLibrary& audio = output.audio();
    QString played = path;
    Mix_Chunk* chunk = loadSound(audio, path);
    if (chunk == nullptr && fallBack) {
        played = builtInSoundPath();
        chunk = loadSound(audio, played);
    }
    if (chunk == nullptr || playOnFreeChannel(audio, chunk, loop) < 0) {
        audio.FreeChunk(chunk);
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
    output.audio().FreeChunk(m_chunk);
    m_chunk = nullptr;
    m_strPath.clear();
    m_nDeviceID = -1;
    output.release();
}

}  // namespace velmora::platform
