#pragma once

#include <QString>
#include <QtGlobal>

struct Mix_Chunk;

namespace velmora::platform {

// Plays one sound file at a time (wav, mp3, ogg, flac), once or looping. Each
// owner holds its own player; several players sound at once through one shared
// audio output that is open only while some player holds a sound.
class CSoundPlayer final {
    Q_DISABLE_COPY_MOVE(CSoundPlayer)

public:
    // The sound name that stands for the built-in sound.
    static QString builtInSoundName();
    // Path of the built-in sound: `sound/defult.wav` in the program folder.
    static QString builtInSoundPath();

    CSoundPlayer() = default;
    ~CSoundPlayer();

    // Stops the current sound and plays `name` (a path or the built-in sound
    // name). When the file cannot be opened and `fallBack` is set, the built-in
    // sound plays instead. Returns the id of the new sound, or -1 when nothing
    // plays (no audio output, or no file that could be opened).
    int Play(const QString& name, bool fallBack, bool loop);

    // Silences the current sound at once; does nothing when none is open.
    void Stop();

    // Id of the open sound, -1 when none.
    int deviceId() const { return m_nDeviceID; }
    // The file of the open sound; empty when none.
    const QString& soundPath() const { return m_strPath; }

private:
    int m_nDeviceID = -1;
    Mix_Chunk* m_chunk = nullptr;  // shared with players of the same file
    int m_nChannel = -1;
    QString m_strPath;
};

}  // namespace velmora::platform
