#pragma once

#include <QString>

// The rule summaries the task editors show beside the recurrence choice.
namespace EditorSummary {

QString once();   // empty
QString daily();  // "每天"
// "每周 " + the weekday names of the day list ("2,4," -> "每周 周一、周三").
QString weekly(const QString& roundDays);
// "[公历]每月1,15日" / "[农历]每月1,15日".
QString monthly(bool lunar, const QString& roundDays);
// "[公历]每年2月29日".
QString yearly(bool lunar, int month, int day);
// "起始时间：<start> 间隔<d>天<h>小时<m>分钟".
QString interval(const QString& startText, int days, int hours, int minutes);

}  // namespace EditorSummary
