#pragma once

#include <QDir>
#include <functional>

class QWidget;

class Clock;

// Saves alarmdesk-settings.png, alarmdesk-chime.png and alarmdesk-autorun.png
// into `out` through `save` (shows a window and saves its picture); the
// chime window shows `clock`'s moment. False when one failed.
using SaveShot = std::function<bool(QWidget&, const QString&)>;
bool saveSettingsShots(const QDir& out, const Clock& clock, const SaveShot& save);
