#include "shared/platform/CSoundPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <QHash>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "shared/platform/ProgramFolders.h"
#include "shared/platform/RegularFile.h"
#include "shared/platform/SoundFile.h"
#include "shared/platform/ThreadHandOff.h"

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
    decltype(&SDL_RWFromConstMem) RWFromConstMem = nullptr;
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
                    resolve(sdl, "SDL_RWFromConstMem", RWFromConstMem) &&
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

// The process-wide audio output and the decoded sounds. The output is opened
// by the first sound and closed after the last, so an idle program holds no
// audio stream.
//
// Opening and closing the output, reading files and decoding happen on the
// players' loading threads (and a closing thread), never on a player's own
// thread: each may wait on the sound server or the disk. A player's thread
// only starts and halts mixing channels and gives sounds back, under a lock
// that nothing holds for long. The output is closed only when no player holds
// a sound, so no channel call ever meets a closing output.
class MixerOutput {
public:
    static MixerOutput& instance() {
        // Never destroyed: a loading thread that is still busy when the
        // program ends must not find it gone.
        static MixerOutput* output = new MixerOutput;
        return *output;
    }

    static int nextId() {
        static std::atomic<int> lastId{0};
        return ++lastId;
    }

    // Counts one more user of the output, opening it when it is closed.
    // False when there is no usable audio output. May wait; loading threads
    // only.
    bool acquire() {
        const std::lock_guard device(m_deviceMutex);
        {
            const std::lock_guard lock(m_mutex);
            if (m_bOpen) {
                ++m_users;
                return true;
            }
        }
        if (!open()) {
            return false;
        }
        const std::lock_guard lock(m_mutex);
        m_bOpen = true;
        ++m_users;
        return true;
    }

    // One user fewer; the last one leaves the output to be closed on a
    // thread of its own.
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            if (m_users == 0 || --m_users > 0) {
                return;
            }
        }
        try {
            std::thread([this] { closeIfUnused(); }).detach();
        } catch (const std::system_error&) {
            // Stays open until the next sound ends.
        }
    }

    // The decoded sound of the regular file `path`, shared by every player
    // that plays the same file as it stands now: fifty alerts that ring at
    // once read and decode it once. Null when the file is missing, not a
    // regular file, larger than the cap or not a sound. Each sound taken is
    // given back through giveBack(). Needs the output (acquire()); loading
    // threads only.
    Mix_Chunk* take(const QString& path) {
        RegularFile file(path);
        if (!file.isOpen() || file.identity().size > SoundFile::kMaxBytes) {
            return nullptr;
        }
        const RegularFile::Identity key = file.identity();
        {
            std::unique_lock lock(m_mutex);
            // Another thread reading the same file is waited for, not joined.
            m_loaded.wait(lock, [&] {
                const SharedSound* sound = find(key);
                return sound == nullptr || sound->chunk != nullptr;
            });
            if (SharedSound* sound = find(key)) {
                ++sound->users;
                return sound->chunk;
            }
            m_sounds.push_back({key, nullptr, 0});
        }
        Mix_Chunk* chunk = decode(file.readAll(SoundFile::kMaxBytes));
        const std::lock_guard lock(m_mutex);
        SharedSound* sound = find(key);
        if (chunk != nullptr) {
            sound->chunk = chunk;
            sound->users = 1;
        } else {
            m_sounds.erase(m_sounds.begin() + (sound - m_sounds.data()));
        }
        m_loaded.notify_all();
        return chunk;
    }

    void giveBack(Mix_Chunk* chunk) {
        const std::lock_guard lock(m_mutex);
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
        const std::lock_guard lock(m_mutex);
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
        const std::lock_guard lock(m_mutex);
        if (m_channelSound.value(channel) == id) {
            m_pAudio->HaltChannel(channel);
            m_channelSound.remove(channel);
        }
    }

private:
    struct SharedSound {
        RegularFile::Identity key;
        Mix_Chunk* chunk;  // null while it is being read and decoded
        int users;
    };

    SharedSound* find(const RegularFile::Identity& key) {
        for (SharedSound& sound : m_sounds) {
            if (sound.key == key) {
                return &sound;
            }
        }
        return nullptr;
    }

    Mix_Chunk* decode(const RegularFileRead& read) {
        if (read.outcome != RegularFileRead::Outcome::Read || read.bytes.isEmpty()) {
            return nullptr;
        }
        // One decoder at a time: the codec libraries keep state of their own.
        const std::lock_guard decoding(m_decodeMutex);
        return m_pAudio->LoadWAV_RW(
            m_pAudio->RWFromConstMem(read.bytes.constData(), int(read.bytes.size())), 1);
    }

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

    void closeIfUnused() {
        const std::lock_guard device(m_deviceMutex);
        {
            const std::lock_guard lock(m_mutex);
            if (!m_bOpen || m_users > 0) {
                return;
            }
            m_bOpen = false;
            m_channelSound.clear();
        }
        m_pAudio->CloseAudio();
        m_pAudio->Quit();
        m_pAudio->QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::mutex m_deviceMutex;  // opening and closing the output
    std::mutex m_decodeMutex;
    std::mutex m_mutex;  // everything below
    std::condition_variable m_loaded;
    const AudioLibrary* m_pAudio = nullptr;
    bool m_bOpen = false;
    int m_users = 0;
    std::vector<SharedSound> m_sounds;
    QHash<int, int> m_channelSound;  // mixing channel -> id of the sound played on it
};

}  // namespace

// One sound on its way from the disk to the mixer, shared by the player that
// asked for it and the thread that loads it. The player may give it up at any
// time (a stop, its time limit, its end); whatever the thread then brings is
// given back by whichever of the two comes last.
class SoundLoad final : public std::enable_shared_from_this<SoundLoad> {
public:
    struct Result {
        bool outputOpen = false;
        Mix_Chunk* chunk = nullptr;
        QString path;
        bool fellBack = false;
    };

    SoundLoad(CSoundPlayer* player, QStringList paths, bool fallingBack)
        : m_pPlayer(player), m_paths(std::move(paths)), m_bFallingBack(fallingBack) {}

    // The loading thread: the first file of the list that plays.
    void run() {
        MixerOutput& output = MixerOutput::instance();
        Result result;
        result.outputOpen = output.acquire();
        for (qsizetype i = 0; result.outputOpen && i < m_paths.size(); ++i) {
            result.chunk = output.take(m_paths.at(i));
            if (result.chunk != nullptr) {
                result.path = m_paths.at(i);
                result.fellBack = m_bFallingBack || i > 0;
                break;
            }
        }
        const std::lock_guard lock(m_mutex);
        if (m_pPlayer == nullptr) {
            discard(result);
            return;
        }
        m_result = result;
        // Delivered on the player's thread; never after the player is gone,
        // for it gives the load up (under this lock) before it goes.
        postTo(m_pPlayer,
               [player = m_pPlayer, self = shared_from_this()] { player->onLoaded(self); });
    }

    // The player's: what the thread brought, once.
    std::optional<Result> take() {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_result, std::nullopt);
    }

    void abandon() {
        const std::lock_guard lock(m_mutex);
        m_pPlayer = nullptr;
        if (m_result) {
            discard(*m_result);
            m_result.reset();
        }
    }

    static void discard(const Result& result) {
        MixerOutput& output = MixerOutput::instance();
        if (result.chunk != nullptr) {
            output.giveBack(result.chunk);
        }
        if (result.outputOpen) {
            output.release();
        }
    }

private:
    std::mutex m_mutex;
    CSoundPlayer* m_pPlayer;  // null once given up
    const QStringList m_paths;
    const bool m_bFallingBack;
    std::optional<Result> m_result;
};

QString CSoundPlayer::builtInSoundName() {
    return QStringLiteral("默认提示音");
}

QString CSoundPlayer::builtInSoundPath() {
    return GetProgramDir() + QStringLiteral("/sound/defult.wav");
}

CSoundPlayer::CSoundPlayer(QObject* parent) : QObject(parent) {
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(kLoadTimeLimit);
    connect(&m_loadTimer, &QTimer::timeout, this, &CSoundPlayer::onLoadTimeLimit);
}

CSoundPlayer::~CSoundPlayer() {
    Stop();
}

void CSoundPlayer::setLoadTimeLimit(std::chrono::milliseconds limit) {
    m_loadTimer.setInterval(limit);
}

int CSoundPlayer::Play(const QString& name, bool fallBack, bool loop) {
    Stop();
    const QString builtIn = builtInSoundPath();
    QString path = name == builtInSoundName() ? builtIn : name;
    if (path.isEmpty() && fallBack) {
        path = builtIn;
    }
    m_strFallBack = fallBack && path != builtIn ? builtIn : QString();
    m_nLoadId = MixerOutput::nextId();
    m_bLoop = loop;
    startLoad(m_strFallBack.isEmpty() ? QStringList{path} : QStringList{path, m_strFallBack},
              false);
    return m_nLoadId;
}

void CSoundPlayer::startLoad(const QStringList& paths, bool fallingBack) {
    auto load = std::make_shared<SoundLoad>(this, paths, fallingBack);
    try {
        std::thread([load] { load->run(); }).detach();
    } catch (const std::system_error&) {
        QMetaObject::invokeMethod(
            this, [this, id = m_nLoadId] { emit failed(id); }, Qt::QueuedConnection);
        return;
    }
    m_pLoad = std::move(load);
    m_loadTimer.start();
}

void CSoundPlayer::onLoaded(const std::shared_ptr<SoundLoad>& load) {
    if (load != m_pLoad) {
        return;  // given up meanwhile; abandon() gave back what it brought
    }
    const std::optional<SoundLoad::Result> result = load->take();
    if (!result) {
        return;
    }
    m_pLoad.reset();
    m_loadTimer.stop();
    const int id = m_nLoadId;
    MixerOutput& output = MixerOutput::instance();
    const int channel = result->chunk != nullptr ? output.play(result->chunk, m_bLoop, id) : -1;
    if (channel < 0) {
        SoundLoad::discard(*result);
        emit failed(id);
        return;
    }
    m_chunk = result->chunk;
    m_nChannel = channel;
    m_strPath = result->path;
    m_bFellBack = result->fellBack;
    m_nDeviceID = id;
    emit started(id);
}

void CSoundPlayer::onLoadTimeLimit() {
    if (m_pLoad == nullptr) {
        return;
    }
    // A file that takes this long sits on a file system that does not
    // answer (or is far too big): the built-in sound is tried on its own.
    const QString fallBack = std::exchange(m_strFallBack, QString());
    abandonLoad();
    if (!fallBack.isEmpty()) {
        startLoad({fallBack}, true);
        return;
    }
    emit failed(m_nLoadId);
}

void CSoundPlayer::abandonLoad() {
    m_loadTimer.stop();
    if (m_pLoad != nullptr) {
        m_pLoad->abandon();
        m_pLoad.reset();
    }
}

void CSoundPlayer::Stop() {
    abandonLoad();
    if (m_nDeviceID == -1) {
        return;
    }
    MixerOutput& output = MixerOutput::instance();
    output.halt(m_nChannel, m_nDeviceID);
    output.giveBack(m_chunk);
    output.release();
    m_chunk = nullptr;
    m_nChannel = -1;
    m_strPath.clear();
    m_bFellBack = false;
    m_nDeviceID = -1;
}

}  // namespace velmora::platform
