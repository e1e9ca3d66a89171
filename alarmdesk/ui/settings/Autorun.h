#pragma once

#include <QString>

#include "shared/platform/AtomicFile.h"

// Starting the alarm program with the desktop: an autostart entry that starts
// this executable hidden in the tray ("-hide"). Autorun is on exactly while the
// entry exists.
namespace autorun {

// The entry of the alarm program.
inline constexpr auto kShortcutName = u"Velmora闹钟";

bool IsAutorunOn(const QString& name);
// On: writes the entry for the running executable. Off: moves the entry to the
// trash. The reason and the entry's file when that failed.
velmora::platform::WriteResult SetAutorun(const QString& name, bool on);

}  // namespace autorun
