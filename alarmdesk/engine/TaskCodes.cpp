/*
 * Turns the numeric codes of a task row into bracketed names. The name functions keep lists whose
 * index is the code, and nameAt() guards the lookup, so -1 or 9 gives an empty text instead of
 * reading past the list.
 */
#include "alarmdesk/engine/TaskCodes.h"

#include <QStringList>

namespace TaskCodes {

namespace {
QString nameAt(const QStringList& names, int code) {
    return code >= 0 && code < names.size() ? names.at(code) : QString();
}
}  // namespace

QString defaultSoundName() {
    return QStringLiteral("默认提示音");
}

QString clockTypeName(int clockType) {
    // The blank first entry keeps index equal to code, since kAlarm is 1.
    static const QStringList names = {
        QString(),
        QStringLiteral("[闹钟]"),
        QStringLiteral("[执行程序]"),
        QStringLiteral("[生日]"),
        QStringLiteral("[关机]"),
        QStringLiteral("[倒计时]"),
        QString(),
    };
    return nameAt(names, clockType);
}

QString roundTypeName(int roundType) {
    static const QStringList names = {
        QStringLiteral("[一次]"), QStringLiteral("[每天]"), QStringLiteral("[每周]"),
        QStringLiteral("[每月]"), QStringLiteral("[每年]"), QStringLiteral("[间隔]"),
    };
    return nameAt(names, roundType);
}

QString powerOffTypeName(int powerOffType) {
    static const QStringList names = {
        QString(), QStringLiteral("[关机]"), QStringLiteral("[重启]"), QStringLiteral("[注销]"),
        QString(),
    };
    return nameAt(names, powerOffType);
}

}  // namespace TaskCodes
