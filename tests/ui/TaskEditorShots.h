#pragma once

class CClockManager;
class QDir;

// Saves alarmdesk-editor-alarm.png, alarmdesk-editor-alarm-lunar.png,
// alarmdesk-editor-program.png and alarmdesk-editor-poweroff.png in `out`.
bool saveTaskEditorShots(CClockManager& manager, const QDir& out);
