#pragma once

class CClockManager;
class QDir;

// Saves alarmdesk-picker-{weekly,monthly,yearly,interval}.png and
// alarmdesk-editor-{countdown,note}.png into `out`; false when one failed.
bool saveEditorShots(const QDir& out, CClockManager& manager);
