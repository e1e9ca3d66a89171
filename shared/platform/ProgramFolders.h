#pragma once

#include <QString>

namespace velmora::platform {

// Program names used for the per-program folders.
inline constexpr auto kAlarmProgram = "alarmdesk";
inline constexpr auto kReaderProgram = "velreader";

// Folder of the read-only resources (sounds, pages): `share/velmora` beside the
// installed `bin` folder, otherwise the folder of the executable (build tree).
// No trailing separator.
QString GetProgramDir();
// GetProgramDir() of an executable in the folder `exeDir`.
QString programDirFor(const QString& exeDir);

// Per-user configuration folder of a program (XDG config location +
// `velmora/<program>`), created when missing.
QString configDir(const QString& program);

// The per-user settings file of a program (`profile.ini` in its config folder).
QString userProfilePath(const QString& program);

// Data folder of a program. The key `DATAPATH` of the per-user settings names it
// when set (and it is then used as it is, even when it does not exist); otherwise
// it is the XDG data location + `velmora/<program>`, created when missing.
QString dataDir(const QString& program);

}  // namespace velmora::platform
