#pragma once

#include <QDateTime>
#include <QString>

// When the hourly chime sounds and what it does. A full hour chimes at the
// check whose clock reads hh:00:00; a check that comes up to a few seconds
// late (a busy event loop) still chimes that hour, and each hour chimes once
// however many checks fall into its first second. A larger jump (suspend, a
// clock set forward) chimes nothing.
class HourlyChimeRule final {
public:
    // Chime modes, key zdbs of setting.ini.
    static constexpr int kWindowAndVoice = 0;
    static constexpr int kWindowOnly = 1;
    static constexpr int kVoiceOnly = 2;
    static constexpr int kOff = 3;

    static constexpr int kMaxLateSeconds = 5;

    static bool showsWindow(int mode) { return mode == kWindowAndVoice || mode == kWindowOnly; }
    static bool speaks(int mode) { return mode == kWindowAndVoice || mode == kVoiceOnly; }
    // The spoken hour: sound/zd/000.wav .. 023.wav in the resource folder.
    static QString voicePath(int hour);

    // The check at `now`: the hour (0..23) to chime for, or -1.
    int check(const QDateTime& now);

private:
    QDateTime m_lastCheck;
};
