#pragma once

#include <QSqlError>
#include <QString>

// SQLite's answer when another connection holds a lock this one needs
// (SQLITE_BUSY, SQLITE_LOCKED and their extended codes): the file is in use,
// not damaged, and the same step may succeed a moment later.
inline bool isBusyError(const QSqlError& error) {
    constexpr int kBusy = 5;
    constexpr int kLocked = 6;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kBusy || code == kLocked);
}

// What the user is told of it.
inline QString busyReason() {
    return QStringLiteral("数据文件正被另一个程序使用，请稍后再试。");
}
