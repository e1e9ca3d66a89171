/*
 * Reads a task given as named texts into a TaskRequest, or stops at the first refusal with one
 * message. parse() builds a Reader, whose read() first checks names, lengths and control
 * characters, then settles kind, repeat and calendar, then asks applies() whether the given fields
 * belong to that combination. The functions that fill in the remaining fields run after that,
 * because several of them depend on the rule or the lunar flag. A well-spelled Gregorian moment on
 * a day that does not exist leaves an invalid due, which TaskRequest::check() refuses.
 */
#include "alarmdesk/engine/TaskFields.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

#include "alarmdesk/calendar/CCalendar.h"

namespace TaskFields {

namespace {

// One accepted value: either spelling leads to the same code, and the English one is also what
// wordOf() gives back.
struct Keyword {
    const char16_t* word;
    const char16_t* chinese;
    int code;
};

// There is no entry for kBirthday, so that kind cannot be asked for here and kindKeyword() returns
// an empty text for it.
constexpr Keyword kKinds[] = {
    {u"alarm", u"闹钟", TaskCodes::kAlarm},
    {u"program", u"执行程序", TaskCodes::kProgram},
    {u"poweroff", u"关机", TaskCodes::kPowerOff},
    {u"countdown", u"倒计时", TaskCodes::kCountDown},
};
constexpr Keyword kRepeats[] = {
    {u"once", u"一次", TaskCodes::kOnce},     {u"daily", u"每天", TaskCodes::kDaily},
    {u"weekly", u"每周", TaskCodes::kWeekly}, {u"monthly", u"每月", TaskCodes::kMonthly},
    {u"yearly", u"每年", TaskCodes::kYearly}, {u"interval", u"间隔", TaskCodes::kInterval},
};
constexpr Keyword kActions[] = {
    {u"shutdown", u"关机", TaskCodes::kShutDown},
    {u"restart", u"重启", TaskCodes::kRestart},
    {u"logoff", u"注销", TaskCodes::kLogOff},
};
// Ring lengths must match one of these exactly; 45, for example, is refused rather than rounded.
constexpr int kRingSeconds[] = {-1, 0, 30, 60, 300, 600, 900};

// The comparison is exact and case-sensitive: "alarm" is found, "Alarm" is not. The array
// reference lets the compiler deduce the table's length.
template <std::size_t N>
std::optional<int> lookUp(const Keyword (&words)[N], const QString& text) {
    for (const Keyword& k : words) {
        if (text == QStringView(k.word) || text == QStringView(k.chinese)) {
            return k.code;
        }
    }
    return std::nullopt;
}

// The reverse of lookUp(), from code to English word; an unknown code gives an empty text.
template <std::size_t N>
QString wordOf(const Keyword (&words)[N], int code) {
    for (const Keyword& k : words) {
        if (k.code == code) {
            return QString::fromUtf16(k.word);
        }
    }
    return {};
}

// Other_Control is the Unicode category Cc, which includes tab, carriage return and line feed.
bool hasControlCharacter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Left without anchors so that longer patterns can embed it. It adds three groups, hour, minute
// and optional second, numbered after the groups in front of it: 1 to 3 in parseTime(), 4 to 6 in
// parseMoment().
const QString kTimePattern = QStringLiteral(R"((\d{1,2}):(\d{2})(?::(\d{2}))?)");

// A lunar month or day by the name the editors' lists show; 0 for none.
int lunarMonthNumber(const QString& name) {
    // indexOf() gives -1 for an unknown name, so adding 1 yields 0 for none and 1 for the first
    // name.
    return int(CCalendar::lunarMonthNames().indexOf(name)) + 1;
}
int lunarDayNumber(const QString& name) {
    return int(CCalendar::lunarDayNames().indexOf(name)) + 1;
}

// Weekday codes of the store: 1 = Sunday ... 7 = Saturday.
int weekdayCode(const QString& token) {
    static const QStringList shortNames = {QStringLiteral("周一"), QStringLiteral("周二"),
                                           QStringLiteral("周三"), QStringLiteral("周四"),
                                           QStringLiteral("周五"), QStringLiteral("周六"),
                                           QStringLiteral("周日")};
    static const QStringList longNames = {QStringLiteral("星期一"), QStringLiteral("星期二"),
                                          QStringLiteral("星期三"), QStringLiteral("星期四"),
                                          QStringLiteral("星期五"), QStringLiteral("星期六"),
                                          QStringLiteral("星期日")};
    // Until the return, iso is the position counted from Monday = 0, with -1 for not recognised
    // yet.
    qsizetype iso = shortNames.indexOf(token);
    if (iso < 0) {
        iso = longNames.indexOf(token);
    }
    if (iso < 0 && token == QStringLiteral("星期天")) {
        iso = 6;
    }
    // A single digit counts from Monday = 1, unlike the store's codes: "3" becomes position 2,
    // Wednesday, and is returned as 4.
    if (iso < 0 && token.size() == 1 && token.at(0) >= u'1' && token.at(0) <= u'7') {
        iso = token.at(0).unicode() - u'1';
    }
    if (iso < 0) {
        return 0;
    }
    // Moves from Monday-first positions to the store's Sunday-first codes: Monday 0 becomes 2,
    // Saturday 5 becomes 7, and Sunday 6 wraps to 1.
    return iso == 6 ? 1 : int(iso) + 2;
}

QStringList tokens(const QString& text) {
    // Accepts ASCII and full-width commas, the enumeration comma and white space, in runs of any
    // length. A text made only of separators gives an empty list, which readDays() refuses.
    static const QRegularExpression separators(QStringLiteral("[,，、\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// The set has already sorted the days and dropped duplicates, so 15, 1, 15 becomes "1,15,". The
// last day is followed by a comma too.
QString joinDays(const std::set<int>& days) {
    QString result;
    for (int day : days) {
        result += QStringLiteral("%1,").arg(day);
    }
    return result;
}

// Which fields each kind and rule reads; any other given field is refused.
bool applies(const QString& name, int kind, int repeat) {
    // A countdown has just an end moment, so the tests on the repeat rule are switched off for it.
    const bool countdown = kind == TaskCodes::kCountDown;
    if (name == u"kind" || name == u"title") {
        return true;
    }
    if (name == u"repeat") {
        return !countdown;
    }
    if (name == u"calendar") {
        return !countdown && (repeat == TaskCodes::kOnce || repeat == TaskCodes::kMonthly ||
                              repeat == TaskCodes::kYearly);
    }
    // For a yearly rule this is a month and day without a time, so such a task also needs the time
    // field.
    if (name == u"date") {
        return countdown || repeat == TaskCodes::kOnce || repeat == TaskCodes::kYearly;
    }
    // A one-time task carries its time inside date, and an interval counts from its start, so a
    // separate time is refused for both.
    if (name == u"time") {
        return !countdown && repeat != TaskCodes::kOnce && repeat != TaskCodes::kInterval;
    }
    if (name == u"days") {
        return !countdown && (repeat == TaskCodes::kWeekly || repeat == TaskCodes::kMonthly);
    }
    if (name == u"start" || name == u"every") {
        return !countdown && repeat == TaskCodes::kInterval;
    }
    if (name == u"sound") {
        return kind == TaskCodes::kAlarm || kind == TaskCodes::kPowerOff;
    }
    if (name == u"ring" || name == u"content" || name == u"wake") {
        return kind == TaskCodes::kAlarm;
    }
    if (name == u"program") {
        return kind == TaskCodes::kProgram;
    }
    if (name == u"warn" || name == u"action") {
        return kind == TaskCodes::kPowerOff;
    }
    // A name without a rule above ends here, so a new entry in names() needs a rule in this
    // function before it can be used.
    return false;
}

// The state of one parse. It holds references to the fields and to now, so both must outlive it.
// The bool functions return false after error has been set, and callers pass that false straight
// up.
struct Reader {
    const Fields& fields;
    const WallTime& now;
    TaskRequest task;
    QString error;

    // Returns false so that a caller can record the message and leave in one statement.
    bool fail(const QString& text) {
        error = text;
        return false;
    }

    bool readTimeOfDay() {
        const QString text = fields.value(QStringLiteral("time"));
        if (text.isEmpty()) {
            return fail(QStringLiteral("请用 time 给出到期时间（HH:MM[:SS]）"));
        }
        // A well-formed text can still be out of range: "25:00" matches the pattern but gives an
        // invalid QTime and is refused below.
        task.timeOfDay = parseTime(text);
        if (!task.timeOfDay.isValid()) {
            return fail(QStringLiteral("时间应写成 HH:MM[:SS]：") + text);
        }
        return true;
    }

    bool readOnceDate() {
        const QString text = fields.value(QStringLiteral("date"));
        if (text.isEmpty()) {
            return fail(QStringLiteral("请用 date 给出到期日期和时间"));
        }
        if (!task.lunar) {
            // Separates two failures. A wrong spelling is refused here with the expected format,
            // while "2027-02-30 08:00" passes and leaves due invalid for check() to report.
            if (!parseMomentSpelling(text)) {
                return fail(QStringLiteral("日期时间应写成 YYYY-MM-DD HH:MM[:SS]：") + text);
            }
            task.due = parseMoment(text);  // invalid for a day that does not exist
            return true;
        }
        // Groups 1 to 3 are year, month name and day name, and group 4 is the hour. The month is
        // matched lazily up to its closing 月 and the day is exactly two characters, so the spaces
        // between the date parts may be missing, but not the one before the time.
        static const QRegularExpression lunarMoment(
            QStringLiteral(R"(^(\d{4})\s*年?\s*(\S+?月)\s*(\S{2})\s+)") + kTimePattern +
            QStringLiteral("$"));
        const QRegularExpressionMatch m = lunarMoment.match(text);
        const int month = m.hasMatch() ? lunarMonthNumber(m.captured(2)) : 0;
        const int day = m.hasMatch() ? lunarDayNumber(m.captured(3)) : 0;
        // Starting at the hour's position hands the rest of the text, such as "08:00", to
        // parseTime(), which also checks the range.
        const QTime time = m.hasMatch() ? parseTime(text.mid(m.capturedStart(4))) : QTime();
        const int year = m.captured(1).toInt();
        if (month == 0 || day == 0 || !time.isValid()) {
            return fail(QStringLiteral("农历日期应写成“2027 腊月 初八 08:00”：") + text);
        }
        SolarDate solar;
        // The year range is tested first, so LunarToSolar() is not called for a year outside the
        // calendar's limits. A month name and day name can both be known and still not form a date
        // in that year.
        if (year < CCalendar::kFirstYear || year > CCalendar::kLastYear ||
            CCalendar::LunarToSolar(std::uint16_t(year), std::uint16_t(month), std::uint16_t(day),
                                    solar) != LunarToSolarResult::Found) {
            return fail(QStringLiteral("所选农历日期不存在，请重新选择"));
        }
        // due holds the converted Gregorian date, while task.lunar stays set to record which
        // calendar was used.
        task.due = WallTime::fromParts(solar.year, solar.month, solar.day, time.hour(),
                                       time.minute(), time.second());
        return true;
    }

    // Checks the form only, not whether the day or time exists; parseMoment() does both but cannot
    // tell the caller which one failed.
    static bool parseMomentSpelling(const QString& text) {
        static const QRegularExpression spelling(QStringLiteral(R"(^\d{4}-\d{1,2}-\d{1,2}[ T])") +
                                                 kTimePattern + QStringLiteral("$"));
        return spelling.match(text).hasMatch();
    }

    bool readYearlyDate() {
        const QString text = fields.value(QStringLiteral("date"));
        static const QRegularExpression numbers(QStringLiteral(R"(^(\d{1,2})-(\d{1,2})$)"));
        static const QRegularExpression names(QStringLiteral(R"(^(\S+?月)\s*(\S{2})$)"));
        int month = 0;
        int day = 0;
        // Numbers are tried first and work for both calendars; month and day names are accepted
        // only when the task is lunar.
        if (const QRegularExpressionMatch m = numbers.match(text); m.hasMatch()) {
            month = m.captured(1).toInt();
            day = m.captured(2).toInt();
        } else if (const QRegularExpressionMatch n = names.match(text);
                   task.lunar && n.hasMatch()) {
            month = lunarMonthNumber(n.captured(1));
            day = lunarDayNumber(n.captured(2));
        } else {
            return fail(QStringLiteral("每年的日期应写成 M-D（农历也可写成“腊月 初八”）：") + text);
        }
        // February has 29 days because the date names no year: 2-29 is accepted, 2-30 is not.
        static const int gregorianDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // A month outside 1 to 12, including the 0 of an unknown lunar name, gives a last day of
        // 0, so the test below refuses whatever day came with it.
        const int lastDay =
            month >= 1 && month <= 12 ? (task.lunar ? 30 : gregorianDays[month - 1]) : 0;
        if (day < 1 || day > lastDay) {
            return fail(QStringLiteral("没有这一天：") + text);
        }
        task.everyMonth = month;
        task.everyDay = day;
        return true;
    }

    // Builds the day list of a weekly or monthly rule. Both paths turn a token they cannot use
    // into a number below 1, so one test refuses them, and a single bad token refuses the whole
    // field.
    bool readDays() {
        const QString text = fields.value(QStringLiteral("days"));
        std::set<int> days;
        for (const QString& token : tokens(text)) {
            int day = 0;
            if (task.roundType == TaskCodes::kWeekly) {
                day = weekdayCode(token);
            } else {
                bool ok = false;
                // Longer tokens skip the conversion and leave ok false, so a lunar task can still
                // try them as day names.
                day = token.size() <= 2 ? token.toInt(&ok) : 0;
                if (!ok && task.lunar) {
                    day = lunarDayNumber(token);
                }
                // The upper limit is the longest month of the chosen calendar. A Gregorian 31 is
                // accepted here although some months lack it; 32 becomes 0 and is refused.
                if (day > (task.lunar ? 30 : 31)) {
                    day = 0;
                }
            }
            if (day < 1) {
                return fail(QStringLiteral("不认识的日子：") + token);
            }
            // Repeated days merge, even in different spellings: "周一" and "1" are both code 2.
            days.insert(day);
        }
        if (days.empty()) {
            return fail(QStringLiteral("请选择日期"));
        }
        // Stored in ascending code order whatever the order given: "周三,1" yields codes 4 and 2 and
        // is kept as "2,4,".
        task.roundDays = joinDays(days);
        return true;
    }

    // Fills the start and length of an interval rule. The start is kept as text, which check() and
    // writeColumns() later read back with WallTime::fromText().
    bool readInterval() {
        const QString start = fields.value(QStringLiteral("start"));
        if (start.isEmpty()) {
            task.intervalStart = now.toText();
        } else {
            const WallTime moment = parseMoment(start);
            if (!moment.isValid()) {
                return fail(QStringLiteral("起始时间应写成 YYYY-MM-DD HH:MM[:SS]：") + start);
            }
            task.intervalStart = moment.toText();
        }
        const QString every = fields.value(QStringLiteral("every"));
        // Days, hours and minutes are each optional but must come in that order, so "30m2h" is
        // refused. The nine-digit limit per part keeps the sum below well inside 64 bits.
        static const QRegularExpression span(QStringLiteral(
            R"(^(?:(\d{1,9})(?:d|天))?(?:(\d{1,9})(?:h|小时))?(?:(\d{1,9})(?:m|分钟|分))?$)"));
        static const QRegularExpression minutesOnly(QStringLiteral(R"(^\d{1,12}$)"));
        if (every.isEmpty()) {
            // Has to come before the span match, because with its three parts optional that
            // pattern also matches an empty text and would give 0 minutes.
            return fail(QStringLiteral("请用 every 给出间隔，例如 90 或 1d2h30m"));
        }
        if (minutesOnly.match(every).hasMatch()) {
            // Twelve digits fit in 64 bits. The range itself, at least 1 and at most a 32-bit
            // value, is left to check().
            task.intervalMinutes = every.toLongLong();
            return true;
        }
        const QRegularExpressionMatch m = span.match(every);
        if (!m.hasMatch()) {
            return fail(QStringLiteral("间隔应写成分钟数或 1d2h30m：") + every);
        }
        // A part that was not given converts to 0. For "1d2h30m" this is (1 * 24 + 2) * 60 + 30 =
        // 1590 minutes.
        task.intervalMinutes = (m.captured(1).toLongLong() * 24 + m.captured(2).toLongLong()) * 60 +
                               m.captured(3).toLongLong();
        return true;
    }

    // The field `name`, yes or no; empty (after failing) for anything else.
    std::optional<bool> readYesNo(const QString& name) {
        // An absent field reads as an empty text and would be refused, so callers test contains()
        // first.
        const QString text = fields.value(name);
        if (text == u"yes" || text == u"是") {
            return true;
        }
        if (text == u"no" || text == u"否") {
            return false;
        }
        fail(name + QStringLiteral(" 只能是 yes 或 no：") + text);
        return std::nullopt;
    }

    bool readKindFields() {
        // An absent sound leaves the request's own default alone, while one given as an empty text
        // selects the built-in sound.
        if (fields.contains(QStringLiteral("sound"))) {
            task.sound = fields.value(QStringLiteral("sound"));
            if (task.sound.isEmpty()) {
                task.sound = TaskCodes::defaultSoundName();
            }
        }
        task.content = fields.value(QStringLiteral("content"));
        task.program = fields.value(QStringLiteral("program"));
        if (fields.contains(QStringLiteral("ring"))) {
            const QString text = fields.value(QStringLiteral("ring"));
            bool ok = false;
            // Text longer than four characters is not converted; ok stays false and it is refused
            // as not in the list.
            const int seconds = text.size() <= 4 ? text.toInt(&ok) : 0;
            if (!ok || std::find(std::begin(kRingSeconds), std::end(kRingSeconds), seconds) ==
                           std::end(kRingSeconds)) {
                return fail(QStringLiteral("响铃时长只能是 -1、0、30、60、300、600 或 900 秒：") +
                            text);
            }
            task.ringSeconds = seconds;
        }
        if (fields.contains(QStringLiteral("warn"))) {
            const std::optional<bool> warn = readYesNo(QStringLiteral("warn"));
            if (!warn) {
                return false;
            }
            task.warnFirst = *warn;
        }
        if (fields.contains(QStringLiteral("wake"))) {
            // Left without a value when the field is absent, which save() takes as leaving the
            // wake setting untouched.
            task.wakesComputer = readYesNo(QStringLiteral("wake"));
            // Tests whether an answer was read, not whether it was yes; "no" holds a value and
            // passes.
            if (!task.wakesComputer) {
                return false;
            }
        }
        if (fields.contains(QStringLiteral("action"))) {
            const std::optional<int> action =
                lookUp(kActions, fields.value(QStringLiteral("action")));
            if (!action) {
                return fail(QStringLiteral("关机动作只能是 shutdown、restart 或 logoff：") +
                            fields.value(QStringLiteral("action")));
            }
            task.powerOffType = *action;
        }
        return true;
    }

    // Runs the steps in a fixed order: form of the fields, then the three choices, then
    // applicability, then contents. It returns false at the first refusal, and the request may
    // then be partly filled.
    bool read() {
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            if (!names().contains(it.key())) {
                // The name is arbitrary input whose length has not been checked, so the message
                // quotes at most 64 characters of it.
                return fail(QStringLiteral("不认识的字段：") + it.key().left(64));
            }
            // The limit holds for content as well, which is exempt only from the control character
            // test.
            if (it.value().size() > kMaxTextLength) {
                return fail(QStringLiteral("字段 %1 太长（最多 %2 个字符）")
                                .arg(it.key())
                                .arg(kMaxTextLength));
            }
            // Single-line fields; only an alarm's content may span lines.
            if (it.key() != u"content" && hasControlCharacter(it.value())) {
                return fail(QStringLiteral("字段 %1 不能含有换行或控制字符").arg(it.key()));
            }
        }
        // The default is used when the field is absent. A kind given as an empty text is looked up
        // as it stands and refused; repeat and calendar work the same way.
        if (const QString kind = fields.value(QStringLiteral("kind"), QStringLiteral("alarm"));
            const std::optional<int> code = lookUp(kKinds, kind)) {
            task.clockType = *code;
        } else {
            return fail(QStringLiteral("任务类型只能是 alarm、program、poweroff 或 countdown：") +
                        kind);
        }
        if (const QString repeat = fields.value(QStringLiteral("repeat"), QStringLiteral("once"));
            const std::optional<int> code = lookUp(kRepeats, repeat)) {
            task.roundType = *code;
        } else {
            return fail(QStringLiteral(
                            "循环类型只能是 once、daily、weekly、monthly、yearly 或 interval：") +
                        repeat);
        }
        const QString calendar =
            fields.value(QStringLiteral("calendar"), QStringLiteral("gregorian"));
        if (calendar == u"lunar" || calendar == u"农历") {
            task.lunar = true;
        } else if (calendar != u"gregorian" && calendar != u"公历") {
            return fail(QStringLiteral("日历只能是 gregorian 或 lunar：") + calendar);
        }
        // A second pass, because applies() needs both codes. For instance, time is refused for a
        // one-time task, even though its name passed the first pass.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            if (!applies(it.key(), task.clockType, task.roundType)) {
                return fail(QStringLiteral("字段 %1 不适用于这种任务").arg(it.key()));
            }
        }
        task.title = fields.value(QStringLiteral("title"));
        if (!readKindFields()) {
            return false;
        }
        // Handled before the switch because a countdown has no repeat rule: a given repeat was
        // refused above, so roundType is still kOnce here and would lead to readOnceDate().
        if (task.clockType == TaskCodes::kCountDown) {
            const QString text = fields.value(QStringLiteral("date"));
            if (!parseMomentSpelling(text)) {
                return fail(QStringLiteral("倒计时的结束时间应写成 YYYY-MM-DD HH:MM[:SS]：") +
                            text);
            }
            task.due = parseMoment(text);
            return true;
        }
        switch (task.roundType) {
            case TaskCodes::kOnce:
                return readOnceDate();
            case TaskCodes::kDaily:
                return readTimeOfDay();
            case TaskCodes::kWeekly:
            case TaskCodes::kMonthly:
                // The second reader runs only if the first succeeds, so the message of the first
                // failure is the one kept.
                return readDays() && readTimeOfDay();
            case TaskCodes::kYearly:
                return readYearlyDate() && readTimeOfDay();
            case TaskCodes::kInterval:
                return readInterval();
            default:
                return true;
        }
    }
};

}  // namespace

// The names read() accepts.
const QStringList& names() {
    static const QStringList list = {
        QStringLiteral("kind"),     QStringLiteral("title"), QStringLiteral("repeat"),
        QStringLiteral("calendar"), QStringLiteral("date"),  QStringLiteral("time"),
        QStringLiteral("days"),     QStringLiteral("start"), QStringLiteral("every"),
        QStringLiteral("sound"),    QStringLiteral("ring"),  QStringLiteral("content"),
        QStringLiteral("program"),  QStringLiteral("warn"),  QStringLiteral("action"),
        QStringLiteral("wake"),
    };
    return list;
}

// On failure the partly filled request is dropped and just the message is returned; on success the
// error is empty. The request still has to pass TaskRequest::check().
Parsed parse(const Fields& fields, const WallTime& now) {
    Reader reader{fields, now, {}, {}};
    if (!reader.read()) {
        return {std::nullopt, reader.error};
    }
    return {reader.task, {}};
}

QTime parseTime(const QString& text) {
    static const QRegularExpression time(QStringLiteral("^") + kTimePattern + QStringLiteral("$"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    // Missing seconds convert to 0, so "8:05" is 08:05:00. QTime makes itself invalid for values
    // out of range, such as "24:00".
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

WallTime parseMoment(const QString& text) {
    static const QRegularExpression moment(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})[ T])") +
                                           kTimePattern + QStringLiteral("$"));
    const QRegularExpressionMatch m = moment.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern admits any digits, so impossible dates and times are caught here and give the
    // same invalid result as a wrong spelling.
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    return WallTime::fromParts(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                               time.second());
}

QString kindKeyword(int clockType) {
    return wordOf(kKinds, clockType);
}

QString repeatKeyword(int roundType) {
    return wordOf(kRepeats, roundType);
}

}  // namespace TaskFields
