#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "alarmdesk/engine/TaskRequest.h"

// A task spelled as named texts, the way the command line's options and the
// D-Bus service's AddTask dictionary give it, read into a TaskRequest. Only
// the spelling is checked here; TaskRequest::check() then makes the editors'
// checks. Every refusal is one line of Chinese.
//
//   kind      alarm | program | poweroff | countdown (alarm)
//   title     the task's title
//   repeat    once | daily | weekly | monthly | yearly | interval (once)
//   calendar  gregorian | lunar (gregorian): once, monthly, yearly
//   date      once: "YYYY-MM-DD HH:MM[:SS]", lunar "2027 腊月 初八 HH:MM[:SS]";
//             yearly: "M-D" (lunar also "腊月 初八"); countdown: its end
//   time      daily, weekly, monthly, yearly: "HH:MM[:SS]"
//   days      weekly: "周一,周三" or 1-7 (1 = Monday); monthly: "1,15,31"
//   start     interval: "YYYY-MM-DD HH:MM[:SS]" (now)
//   every     interval: minutes, or "1d2h30m" / "1天2小时30分钟"
//   sound     alarm, poweroff: a sound file (a regular file of at most 64 MB;
//             a missing one rings the built-in sound), or 默认提示音
//   ring      alarm: seconds of ringing, -1 (window only), 0 (until closed),
//             30, 60, 300, 600, 900 (60)
//   content   alarm: the text its reminder shows
//   wake      alarm: yes | no, wake the computer when it falls due (no)
//   program   program: what it runs, stored as given
//   warn      poweroff: yes | no, warn a minute before (yes)
//   action    poweroff: shutdown | restart | logoff (shutdown)
namespace TaskFields {

using Fields = QMap<QString, QString>;

// The longest text a field may hold.
constexpr int kMaxTextLength = 4096;

const QStringList& names();

struct Parsed {
    std::optional<TaskRequest> request;
    QString error;
};

// `now` fills an interval's default start.
Parsed parse(const Fields& fields, const WallTime& now);

// "HH:MM[:SS]"; invalid otherwise.
QTime parseTime(const QString& text);
// "YYYY-MM-DD HH:MM[:SS]" (also a 'T' between); invalid otherwise.
WallTime parseMoment(const QString& text);

// The keyword of a kind ("alarm"...), empty for others.
QString kindKeyword(int clockType);
QString repeatKeyword(int roundType);

}  // namespace TaskFields
