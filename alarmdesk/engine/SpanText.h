#pragma once

#include <QString>
#include <QtGlobal>

// Texts of a countdown's spans, split after rounding to whole seconds: days,
// hours 0-23, minutes 0-59, seconds 0-59 (negative spans give negative parts).
namespace SpanText {

// "%d天%d时%d分%d秒".
QString full(qint64 seconds);
// The shortest of "%d天%d时%d分%d秒", "%d时%d分%d秒", "%d分%d秒", "%d秒" that keeps
// the largest non-zero unit.
QString shortest(qint64 seconds);
// "已到期".
QString expired();
// How late a reminder is: "已延迟 N 分钟" (at least one), from an hour on
// "已延迟 H 小时 M 分钟".
QString late(qint64 seconds);

}  // namespace SpanText
