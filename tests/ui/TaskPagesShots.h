#pragma once

class QDir;

// Saves the main window with each of the home, alarm, program and power-off
// tabs chosen and a few sample tasks: alarmdesk-tab-home.png, -tab-alarm.png,
// -tab-program.png and -tab-poweroff.png in `out`. False when one failed.
bool saveTaskPageShots(const QDir& out);
