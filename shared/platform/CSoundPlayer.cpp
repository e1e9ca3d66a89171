#include "shared/platform/CSoundPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <mutex>
#include <vector>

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
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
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
                    resolve(mixer, "Mix_HaltChannel", HaltChannel) &&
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

    int nextId() { return ++m_lastId; }

    // The decoded sound of `path`, shared by every player that plays the
    // same file as it stands now: fifty alerts that ring at once decode it
    // once. Each chunk taken is given back through giveBack().
    Mix_Chunk* take(const QString& path) {
        if (path.isEmpty()) {
            return nullptr;
        }
        const QFileInfo file(path);
        const SoundKey key{file.absoluteFilePath(), file.size(), file.lastModified()};
        for (SharedSound& sound : m_sounds) {
            if (sound.key == key) {
                ++sound.users;
                return sound.chunk;
            }
        }
        Mix_Chunk* chunk = m_pAudio->LoadWAV_RW(
            m_pAudio->RWFromFile(QFile::encodeName(path).constData(), "rb"), 1);
        if (chunk != nullptr) {
            m_sounds.push_back({key, chunk, 1});
        }
        return chunk;
    }

    void giveBack(Mix_Chunk* chunk) {
        for (auto it = m_sounds.begin(); it != m_sounds.end(); ++it) {
            if (it->chunk == chunk) {
                if (--it->users == 0) {
                    // Halts any channel still playing it.
                    m_pAudio->FreeChunk(chunk);
                    m_sounds.erase(it);
                }
                return;
            }
        }
    }

    // Plays on any free mixing channel, adding channels when all are busy;
    // the channel is noted as the sound `id`'s.
    int play(Mix_Chunk* chunk, bool loop, int id) {
        const AudioLibrary& audio = *m_pAudio;
        const int loops = loop ? -1 : 0;
        int channel = audio.PlayChannelTimed(-1, chunk, loops, -1);
        if (channel < 0) {
            audio.AllocateChannels(audio.AllocateChannels(-1) + kMixChannels);
            channel = audio.PlayChannelTimed(-1, chunk, loops, -1);
        }
        if (channel >= 0) {
            m_channelSound.insert(channel, id);
        }
        return channel;
    }

    // Silences the sound `id` on its channel, unless the channel has since
    // been taken by another sound (a sound played once ends by itself).
    void halt(int channel, int id) {
        if (m_channelSound.value(channel) == id) {
            m_pAudio->HaltChannel(channel);
            m_channelSound.remove(channel);
        }
    }

private:
    struct SoundKey {
        QString path;
        qint64 size;
        QDateTime modified;
        bool operator==(const SoundKey&) const = default;
    };
    struct SharedSound {
        SoundKey key;
        Mix_Chunk* chunk;
        int users;
    };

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
    std::vector<SharedSound> m_sounds;
    QHash<int, int> m_channelSound;  // mixing channel -> id of the sound played on it
};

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
    Mix_Chunk* chunk = output.take(path);
    if (chunk == nullptr && fallBack) {
        played = builtInSoundPath();
        chunk = output.take(played);
    }
    const int id = output.nextId();
    const int channel = chunk != nullptr ? output.play(chunk, loop, id) : -1;
    if (channel < 0) {
        if (chunk != nullptr) {
            output.giveBack(chunk);
        }
        output.release();
        return -1;
    }
    m_chunk = chunk;
    m_nChannel = channel;
    m_strPath = played;
    m_nDeviceID = id;
    return m_nDeviceID;
}

void CSoundPlayer::Stop() {
    if (m_nDeviceID == -1) {
        return;
    }
    MixerOutput& output = MixerOutput::instance();
    const std::lock_guard lock(output.mutex());
    output.halt(m_nChannel, m_nDeviceID);
    output.giveBack(m_chunk);
    m_chunk = nullptr;
    m_nChannel = -1;
    m_strPath.clear();
    m_nDeviceID = -1;
    output.release();
}

}  // namespace velmora::platform
