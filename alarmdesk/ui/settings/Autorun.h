#pragma once

#include <QString>

#include "shared/platform/AtomicFile.h"

// Starting the alarm program with the desktop: an autostart entry that starts
// this executable hidden in the tray ("-hide"). Autorun is on exactly while the
// entry exists.
namespace autorun {

// The entry of the alarm program, named after its application id (the file
// org.velmora.alarmdesk.desktop) and showing its icon.
inline constexpr auto kShortcutName = u"org.velmora.alarmdesk";
// The entry's name before it was named after the application id.
inline constexpr auto kOldShortcutName = u"Velmora闹钟";

bool IsAutorunOn(const QString& name);
// On: writes the entry for the running executable. Off: moves the entry to the
// trash. The reason and the entry's file when that failed.
velmora::platform::WriteResult SetAutorun(const QString& name, bool on);
// Carries an entry under the old name over to `name`, as it is (a desktop's
// "turned off" mark stays) with the program's icon added. Run at start-up: once
// moved, there is nothing left to move.
void MoveOldEntry(const QString& name);

}  // namespace autorun
