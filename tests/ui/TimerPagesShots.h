#pragma once

class QDir;

// Pictures of the main window on its countdown, stopwatch and notes tabs with
// sample data: alarmdesk-tab-countdown.png, alarmdesk-tab-stopwatch.png and
// alarmdesk-tab-notes.png in `out`. False when one could not be made.
bool saveTimerPageShots(const QDir& out);
