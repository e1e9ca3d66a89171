#pragma once

#include <QString>
#include <QStringList>

#include "shared/platform/ProgramStarter.h"

// The desktop's date and time settings, opened from the home page's clock.
// The command is key `datetime_settings` of section [desktop] in the per-user
// profile.ini (a program and its arguments, quoted as on a command line);
// without one it is the first settings tool of the common desktops found on
// PATH. It starts detached, with no shell.
namespace datetimesettings {

// The program and its arguments; empty when none is configured or found.
QStringList command();
// Starts command() through `launch`. False, with nothing started, when there
// is no command or it does not start.
bool open(const velmora::platform::ProgramStarter::Launcher& launch);
// What the user is told when open() fails.
QString failedMessage();

}  // namespace datetimesettings
