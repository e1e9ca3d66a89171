#pragma once

#include <QStringList>

class QTextStream;

// The sub-commands of `alarmdesk` (add, list, show, delete, complete,
// postpone, notes, export, import, help). With a copy of the program running
// they go through its D-Bus service, so its window follows at once; without
// one they work on Clocks.db in the data folder. They never open a window nor
// take the single-instance guard.
//
// Exit status: 0 done; 2 the input was refused (bad syntax or value, the
// editors' checks, an unknown task), with one line on standard error and
// nothing written; 1 anything else failed (no data file, no answer).
namespace alarmdesk::cli {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitRefused = 2;

// True when the arguments after the program's path name a sub-command (any
// first word that is not an option), or ask for the help or the version; the
// window starts otherwise.
bool isCommand(const QStringList& arguments);

// Runs the sub-command of `arguments` (after the program's path); the exit
// status.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace alarmdesk::cli
