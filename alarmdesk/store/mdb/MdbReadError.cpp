/*
 * Turns each read error into a fixed Chinese text; None gives an empty string.
 */
#include "alarmdesk/store/mdb/MdbReadError.h"

namespace alarmdesk::legacy {

QString mdbReadErrorText(MdbReadError error) {
    switch (error) {
        case MdbReadError::None:
            return {};
        case MdbReadError::CannotOpen:
            return QStringLiteral("无法读取文件");
        case MdbReadError::NotAccessFile:
            return QStringLiteral("不是 Access 数据库文件");
        case MdbReadError::UnsupportedVersion:
            return QStringLiteral("不支持的 Access 文件版本（只支持 Access 2000-2003 格式）");
        case MdbReadError::Truncated:
            return QStringLiteral("文件不完整");
        case MdbReadError::Corrupt:
            return QStringLiteral("文件已损坏");
        case MdbReadError::TimedOut:
            return QStringLiteral("读取文件超时");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can report a
    // new one; a value outside the enum ends here.
    return {};
}

}  // namespace alarmdesk::legacy
