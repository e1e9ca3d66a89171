#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

struct Mix_Chunk;

namespace velmora::platform {

class SoundLoad;

// Plays one sound file at a time (wav, mp3, ogg, flac), once or looping. Each
// owner holds its own player; several players sound at once through one shared
// audio output that is open only while some player holds a sound.
//
// The owner's thread never waits for a file or for the audio output: Play()
// hands the file to a thread of its own, which plays it only when it is a
// regular file of at most SoundFile::kMaxBytes, reads and decodes it there,
// and the sound starts on the owner's thread once it is ready; started() or
// failed() tells. A file not ready within the load time limit is given up.
class CSoundPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSoundPlayer)

public:
    static constexpr std::chrono::milliseconds kLoadTimeLimit{5000};

    // The sound name that stands for the built-in sound.
    static QString builtInSoundName();
    // Path of the built-in sound: `sound/defult.wav` in the program folder.
    static QString builtInSoundPath();

    explicit CSoundPlayer(QObject* parent = nullptr);
    ~CSoundPlayer() override;

    // Stops the current sound and starts loading `name` (a path or the
    // built-in sound name; empty stands for the built-in sound when falling
    // back). When the file cannot be played and `fallBack` is set, the
    // built-in sound plays instead. Returns at once with the id the sound will
    // have: started() carries it once it sounds, failed() when nothing will
    // (no audio output, or no file that could be played).
    int Play(const QString& name, bool fallBack, bool loop);

    // Silences the current sound at once, or gives up the one still loading
    // (then neither signal comes); does nothing when there is none.
    void Stop();

    // Id of the sound that plays, -1 while none does (also while loading).
    int deviceId() const { return m_nDeviceID; }
    bool isLoading() const { return m_pLoad != nullptr; }
    // The file of the sound that plays; empty when none.
    const QString& soundPath() const { return m_strPath; }
    // Whether the built-in sound plays because the chosen file could not.
    bool fellBack() const { return m_bFellBack; }

    // The longest wait for one file (kLoadTimeLimit unless set).
    void setLoadTimeLimit(std::chrono::milliseconds limit);

signals:
    void started(int id);
    void failed(int id);

private:
    friend class SoundLoad;

    // Files to try in turn; `fallingBack` when the first already replaces
    // the chosen file.
    void startLoad(const QStringList& paths, bool fallingBack);
    void onLoaded(const std::shared_ptr<SoundLoad>& load);
    void onLoadTimeLimit();
    void abandonLoad();

    int m_nDeviceID = -1;
    Mix_Chunk* m_chunk = nullptr;  // shared with players of the same file
    int m_nChannel = -1;
    QString m_strPath;
    bool m_bFellBack = false;

    // The sound on its way: its id, how it is to play, and the built-in
    // sound's path while it may still replace the chosen file.
    std::shared_ptr<SoundLoad> m_pLoad;
    int m_nLoadId = -1;
    bool m_bLoop = false;
    QString m_strFallBack;
    QTimer m_loadTimer;
};

}  // namespace velmora::platform
