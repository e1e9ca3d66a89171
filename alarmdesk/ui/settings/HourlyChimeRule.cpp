#include "alarmdesk/ui/settings/HourlyChimeRule.h"

#include <utility>

#include "shared/platform/ProgramFolders.h"

QString HourlyChimeRule::voicePath(int hour) {
    return velmora::platform::GetProgramDir() + QString::asprintf("/sound/zd/%03d.wav", hour);
}

int HourlyChimeRule::check(const QDateTime& now) {
    const QDateTime previous = std::exchange(m_lastCheck, now);
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    const qint64 late = hour.secsTo(now);
    if (late < 0 || late > kMaxLateSeconds) {
        return -1;
    }
    // The clock has passed the hour since the last check or, at the first
    // check and after the clock was set back, reads the hour exactly.
    const bool passed = previous.isValid() && previous <= now ? previous < hour : late == 0;
    return passed ? now.time().hour() : -1;
}
