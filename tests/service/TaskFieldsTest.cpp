// Reading a task spelled as named texts (the command line's options, the
// service's AddTask dictionary) and the editors' checks on what was read.
#include <gtest/gtest.h>

#include "alarmdesk/engine/TaskFields.h"

namespace {

// Both reading and checking take the current time as an argument, so the cases never depend on the
// real clock. One second earlier, 2023-12-31 23:59:59, is already past.
const WallTime kNow = WallTime::fromText(u"2024-01-01 00:00:00");

// One accepted spelling and the request it must become. The name turns into part of the test's
// name, so it has to be unique and made of letters and digits.
struct FieldsCase {
    const char* name;
    TaskFields::Fields fields;
    // What the request holds, as "round|lunar|due|time|days|month-day|interval".
    const char* expected;
};

// Flattens a request into one line, so a single comparison covers every part and a failure shows
// them together. Parts a rule does not use stay visible: an unset due date or time prints as
// nothing, and an untouched month and day as 1-1. A daily 7:05 thus reads "1|0||07:05:00||1-1|".
QString describe(const TaskRequest& r) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6-%7|%8")
        .arg(r.roundType)
        .arg(int(r.lunar))
        .arg(r.due.toText(), r.timeOfDay.toString(QStringLiteral("HH:mm:ss")), r.roundDays)
        .arg(r.everyMonth)
        .arg(r.everyDay)
        .arg(r.roundType == TaskCodes::kInterval
                 ? r.intervalStart + u'/' + QString::number(r.intervalMinutes)
                 : QString());
}

// Lets a case write its fields as UTF-16 literals in nested braces. fromUtf16 gets no length and
// reads up to the terminating zero, so a null pointer or an unterminated array must not be passed.
TaskFields::Fields f(std::initializer_list<std::pair<const char16_t*, const char16_t*>> list) {
    TaskFields::Fields fields;
    for (const auto& [key, value] : list) {
        fields.insert(QString::fromUtf16(key), QString::fromUtf16(value));
    }
    return fields;
}

class GoodFieldsTest : public ::testing::TestWithParam<FieldsCase> {};

// A good case has to pass twice: parse() must yield a request, and that request's own check() must
// find nothing to refuse.
TEST_P(GoodFieldsTest, ReadsTheRule) {
    const TaskFields::Parsed parsed = TaskFields::parse(GetParam().fields, kNow);
    // The next lines dereference the request, so its absence ends the test here and prints the
    // parser's reason.
    ASSERT_TRUE(parsed.request) << parsed.error.toStdString();
    EXPECT_EQ(describe(*parsed.request), QString::fromUtf8(GetParam().expected));
    // The streamed text is evaluated only when the expectation fails, which is when there is a
    // refusal to read it from.
    EXPECT_FALSE(parsed.request->check(kNow)) << parsed.request->check(kNow)->text.toStdString();
}

// The first number is the rule: 0 once, 1 daily, 2 weekly, 3 monthly, 4 yearly, 5 interval. Weekly
// days may mix names and digits and several separators: 周日 gives 1, 周一 gives 2, 3 is Wednesday and
// gives 4, and 7 is Sunday again and is stored once, so "1,2,4,". Monthly days come out sorted,
// "15,初一" as "1,15,". The interval 1d2h30m is 1440 + 120 + 30 = 1590 minutes, a bare 45 means
// minutes, and without a start the interval begins at kNow.
INSTANTIATE_TEST_SUITE_P(
    Rules, GoodFieldsTest,
    ::testing::Values(
        FieldsCase{"Once", f({{u"title", u"开会"}, {u"date", u"2024-03-01 09:30"}}),
                   "0|0|2024-03-01 09:30:00|||1-1|"},
        // The lists' spelling: year, month and day names; 2024 腊月 初八 is
        // 2025-01-07.
        FieldsCase{"LunarOnce",
                   f({{u"title", u"腊八"},
                      {u"calendar", u"lunar"},
                      {u"date", u"2024 腊月 初八 08:00:05"}}),
                   "0|1|2025-01-07 08:00:05|||1-1|"},
        FieldsCase{
            "LunarOnceWithoutBlanks",
            f({{u"title", u"腊八"}, {u"calendar", u"农历"}, {u"date", u"2024年十一月三十 08:00"}}),
            "0|1|2024-12-30 08:00:00|||1-1|"},
        FieldsCase{"Daily", f({{u"title", u"起床"}, {u"repeat", u"daily"}, {u"time", u"7:05"}}),
                   "1|0||07:05:00||1-1|"},
        // Stored weekday codes: 1 = Sunday, 2 = Monday.
        FieldsCase{"Weekly",
                   f({{u"title", u"健身"},
                      {u"repeat", u"weekly"},
                      {u"days", u"周日,周一 3、7"},
                      {u"time", u"18:00"}}),
                   "2|0||18:00:00|1,2,4,|1-1|"},
        FieldsCase{"MonthlyLunar",
                   f({{u"title", u"上香"},
                      {u"repeat", u"monthly"},
                      {u"calendar", u"lunar"},
                      {u"days", u"15,初一"},
                      {u"time", u"06:00"}}),
                   "3|1||06:00:00|1,15,|1-1|"},
        FieldsCase{"YearlyLeapDay",
                   f({{u"title", u"生日"},
                      {u"repeat", u"yearly"},
                      {u"date", u"2-29"},
                      {u"time", u"08:00"}}),
                   "4|0||08:00:00||2-29|"},
        FieldsCase{"YearlyLunarNames",
                   f({{u"title", u"生日"},
                      {u"repeat", u"yearly"},
                      {u"calendar", u"lunar"},
                      {u"date", u"腊月 初八"},
                      {u"time", u"08:00"}}),
                   "4|1||08:00:00||12-8|"},
        FieldsCase{"IntervalFromNow",
                   f({{u"title", u"喝水"}, {u"repeat", u"interval"}, {u"every", u"1d2h30m"}}),
                   "5|0||||1-1|2024-01-01 00:00:00/1590"},
        FieldsCase{"IntervalMinutes",
                   f({{u"title", u"喝水"},
                      {u"repeat", u"interval"},
                      {u"start", u"2024-01-02 08:00"},
                      {u"every", u"45"}}),
                   "5|0||||1-1|2024-01-02 08:00:00/45"},
        FieldsCase{
            "Countdown",
            f({{u"kind", u"countdown"}, {u"title", u"泡面"}, {u"date", u"2024-01-01 00:03:00"}}),
            "0|0|2024-01-01 00:03:00|||1-1|"}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused spelling and its reason. The message is compared as a prefix, so a case may leave
// out the examples or lists that follow it.
struct RefusalCase {
    const char* name;
    TaskFields::Fields fields;
    const char* message;  // the start of the one line
};

class RefusedFieldsTest : public ::testing::TestWithParam<RefusalCase> {};

// Refused either while reading or by the editors' checks, with their text.
TEST_P(RefusedFieldsTest, SaysWhy) {
    const TaskFields::Parsed parsed = TaskFields::parse(GetParam().fields, kNow);
    // A spelling can fail at two stages: parse() gives no request and an error, or the request is
    // built and check() refuses it. Either way the text lands in message, so a case need not say
    // which stage it expects.
    QString message = parsed.error;
    if (parsed.request) {
        const auto refusal = parsed.request->check(kNow);
        // A request that passes its check was accepted, which is the failure here; the text is
        // read from the refusal next, so the test must stop.
        ASSERT_TRUE(refusal) << "accepted";
        message = refusal->text;
    }
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(GetParam().message))) << message.toStdString();
    // The line break in the title of TitleWithLineBreak must not find its way into the answer
    // either.
    EXPECT_FALSE(message.contains(u'\n'));
}

// Several cases sit right at a limit. 2147483648 minutes is one more than a signed 32-bit number
// holds, and the cap in the message is that largest number: 1491308 × 1440 + 2 × 60 + 7 =
// 2147483647. February 30 is refused for a yearly rule, though February 29 is accepted above, and
// day 31 fails because a lunar month has at most 30 days. A days text of blanks and a comma counts
// as no days at all. A known field of another kind and an unknown field get different messages.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedFieldsTest,
    ::testing::Values(
        RefusalCase{"NoTitle", f({{u"date", u"2024-03-01 09:30"}}), "请填写任务标题"},
        RefusalCase{"CountdownNoTitle",
                    f({{u"kind", u"countdown"}, {u"date", u"2024-03-01 09:30"}}), "请输入标题!"},
        RefusalCase{"ProgramMissing",
                    f({{u"kind", u"program"}, {u"title", u"备份"}, {u"date", u"2024-03-01 09:30"}}),
                    "请选择目标程序"},
        RefusalCase{"Past", f({{u"title", u"开会"}, {u"date", u"2023-12-31 23:59:59"}}),
                    "时间不能早于当前!"},
        RefusalCase{
            "CountdownPast",
            f({{u"kind", u"countdown"}, {u"title", u"泡面"}, {u"date", u"2023-12-31 23:59"}}),
            "时间不能早于当前!"},
        RefusalCase{"NoSuchDay", f({{u"title", u"开会"}, {u"date", u"2024-02-30 09:30"}}),
                    "到期日期或时间无效，请重新填写"},
        RefusalCase{
            "LunarThirtiethOfShortMonth",
            f({{u"title", u"腊八"}, {u"calendar", u"lunar"}, {u"date", u"2024 九月 三十 08:00"}}),
            "所选农历日期不存在，请重新选择"},
        RefusalCase{
            "LunarMisspelt",
            f({{u"title", u"腊八"}, {u"calendar", u"lunar"}, {u"date", u"2024 十三月 初八 08:00"}}),
            "农历日期应写成"},
        RefusalCase{"DateSpelling", f({{u"title", u"开会"}, {u"date", u"2024/03/01 09:30"}}),
                    "日期时间应写成"},
        RefusalCase{"IntervalZero",
                    f({{u"title", u"喝水"}, {u"repeat", u"interval"}, {u"every", u"0"}}),
                    "间隔时间不能小于1分钟!"},
        RefusalCase{"IntervalBeyond32Bits",
                    f({{u"title", u"喝水"}, {u"repeat", u"interval"}, {u"every", u"2147483648"}}),
                    "间隔时间不能超过1491308天2小时7分钟!"},
        RefusalCase{"WeeklyWithoutDays",
                    f({{u"title", u"健身"},
                       {u"repeat", u"weekly"},
                       {u"days", u" , "},
                       {u"time", u"18:00"}}),
                    "请选择日期"},
        RefusalCase{"LunarMonthlyThirtyFirst",
                    f({{u"title", u"上香"},
                       {u"repeat", u"monthly"},
                       {u"calendar", u"lunar"},
                       {u"days", u"31"},
                       {u"time", u"06:00"}}),
                    "不认识的日子：31"},
        RefusalCase{"YearlyFebruaryThirtieth",
                    f({{u"title", u"生日"},
                       {u"repeat", u"yearly"},
                       {u"date", u"2-30"},
                       {u"time", u"08:00"}}),
                    "没有这一天"},
        RefusalCase{"RingNotOffered",
                    f({{u"title", u"开会"}, {u"date", u"2024-03-01 09:30"}, {u"ring", u"45"}}),
                    "响铃时长只能是"},
        RefusalCase{"WakeNeitherYesNorNo",
                    f({{u"title", u"开会"}, {u"date", u"2024-03-01 09:30"}, {u"wake", u"1"}}),
                    "wake 只能是 yes 或 no：1"},
        RefusalCase{"WakeOfAPowerOff",
                    f({{u"kind", u"poweroff"},
                       {u"title", u"关机"},
                       {u"date", u"2024-03-01 09:30"},
                       {u"wake", u"yes"}}),
                    "字段 wake 不适用于这种任务"},
        RefusalCase{
            "FieldOfAnotherKind",
            f({{u"title", u"开会"}, {u"date", u"2024-03-01 09:30"}, {u"program", u"/bin/true"}}),
            "字段 program 不适用于这种任务"},
        RefusalCase{"UnknownField", f({{u"title", u"开会"}, {u"colour", u"red"}}),
                    "不认识的字段：colour"},
        RefusalCase{"TitleWithLineBreak",
                    f({{u"title", u"开\n会"}, {u"date", u"2024-03-01 09:30"}}),
                    "字段 title 不能含有换行或控制字符"},
        RefusalCase{"UnknownKind", f({{u"kind", u"birthday"}, {u"title", u"x"}}),
                    "任务类型只能是"}),
    [](const auto& info) { return std::string(info.param.name); });

// An alarm's wake mark: stored as given, and left as stored when not given.
TEST(TaskFieldsTest, WakeIsReadAsYesOrNo) {
    // Three outcomes are kept apart: true, false and not given. The null text marks the case in
    // which the field is left out.
    const std::pair<const char16_t*, std::optional<bool>> cases[] = {
        {u"yes", true}, {u"是", true}, {u"no", false}, {u"否", false}, {nullptr, std::nullopt}};
    for (const auto& [text, expected] : cases) {
        TaskFields::Fields fields = f({{u"title", u"开会"}, {u"date", u"2024-03-01 09:30"}});
        // fromUtf16 is reached only with a real text; for the null entry the dictionary stays
        // without a "wake" key.
        if (text) {
            fields.insert(QStringLiteral("wake"), QString::fromUtf16(text));
        }
        const TaskFields::Parsed parsed = TaskFields::parse(fields, kNow);
        ASSERT_TRUE(parsed.request) << parsed.error.toStdString();
        // Compares optionals, so an empty one equals only another empty one: a missing field that
        // was read as "no" would fail.
        EXPECT_EQ(parsed.request->wakesComputer, expected);
    }
}

// Tests both sides of the limit with the same fields, so nothing but the length can change the
// result.
TEST(TaskFieldsTest, ATextLongerThanTheLimitIsRefused) {
    TaskFields::Fields fields = f({{u"date", u"2024-03-01 09:30"}});
    // 长 is one UTF-16 unit but three bytes in UTF-8, so the limit is shown to count characters of
    // the QString and not encoded bytes.
    fields.insert(QStringLiteral("title"), QString(TaskFields::kMaxTextLength + 1, u'长'));
    EXPECT_TRUE(
        TaskFields::parse(fields, kNow).error.startsWith(QStringLiteral("字段 title 太长")));
    // Exactly the limit is still accepted. Inserting under the same key replaces the long title.
    fields.insert(QStringLiteral("title"), QString(TaskFields::kMaxTextLength, u'长'));
    EXPECT_TRUE(TaskFields::parse(fields, kNow).request);
}

}  // namespace
