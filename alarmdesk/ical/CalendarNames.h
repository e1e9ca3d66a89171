#pragma once

// The X- properties that carry what iCalendar cannot say about a task, so
// that the program's own import restores it exactly. Other programs ignore
// them and read the standard properties beside them.
namespace velmora::ical::names {

inline constexpr char kKind[] = "X-VELMORA-KIND";          // ALARM, PROGRAM, POWEROFF, COUNTDOWN
inline constexpr char kRule[] = "X-VELMORA-RULE";          // ONCE, DAILY, WEEKLY, ...
inline constexpr char kCalendar[] = "X-VELMORA-CALENDAR";  // LUNAR when the lunar calendar is used
inline constexpr char kDays[] = "X-VELMORA-DAYS";          // the stored day list ("1,15,")
inline constexpr char kYearDay[] = "X-VELMORA-YEARDAY";    // month-day ("8-15")
inline constexpr char kStart[] = "X-VELMORA-START";        // interval start, countdown begin
inline constexpr char kInterval[] = "X-VELMORA-INTERVAL";  // minutes
inline constexpr char kRing[] = "X-VELMORA-RING";          // ring length in seconds
inline constexpr char kSound[] = "X-VELMORA-SOUND";        // the stored sound (percent-encoded)
inline constexpr char kProgram[] = "X-VELMORA-PROGRAM";    // the program path (percent-encoded)
inline constexpr char kPowerOff[] = "X-VELMORA-POWEROFF";  // SHUTDOWN, RESTART, LOGOFF
inline constexpr char kWarn[] = "X-VELMORA-WARN";          // 1: the warning a minute before
inline constexpr char kAdded[] = "X-VELMORA-ADDED";        // when the task was added
// The moment of a one-time task or countdown after the year 3000, which
// DTSTART cannot hold.
inline constexpr char kMoment[] = "X-VELMORA-MOMENT";
// Copies of SUMMARY and DESCRIPTION (percent-encoded) for texts that the
// text escaping would change (carriage returns and other control characters).
inline constexpr char kTitle[] = "X-VELMORA-TITLE";
inline constexpr char kContent[] = "X-VELMORA-CONTENT";

}  // namespace velmora::ical::names
