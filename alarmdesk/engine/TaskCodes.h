#pragma once

#include <QString>

// Codes stored in the task rows, and the names every list shows for them.
namespace TaskCodes {

enum ClockType : int { kAlarm = 1, kProgram = 2, kBirthday = 3, kPowerOff = 4, kCountDown = 5 };
enum RoundType : int {
    kOnce = 0,
    kDaily = 1,
    kWeekly = 2,
    kMonthly = 3,
    kYearly = 4,
    kInterval = 5
};
enum State : int { kPending = 0, kDone = 1 };
enum PowerOffType : int { kShutDown = 1, kRestart = 2, kLogOff = 3 };

// The sound name that stands for the built-in sound.
QString defaultSoundName();  // "默认提示音"

// "[闹钟]" ...; empty for a code without a name.
QString clockTypeName(int clockType);
QString roundTypeName(int roundType);
QString powerOffTypeName(int powerOffType);

}  // namespace TaskCodes
