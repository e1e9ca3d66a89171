#pragma once

#include <QDir>

// Saves alarmdesk-timesync.png in `out`: the time-sync window after a manual
// sync against a stand-in server, with the automatic sync scheduled.
bool saveTimeSyncShot(const QDir& out);
