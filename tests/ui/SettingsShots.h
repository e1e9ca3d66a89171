#pragma once

#include <QDir>

class Clock;

// Saves alarmdesk-settings.png, alarmdesk-chime.png and alarmdesk-autorun.png
// into `out`; the chime window shows `clock`'s moment. False when one failed.
bool saveSettingsShots(const QDir& out, const Clock& clock);
