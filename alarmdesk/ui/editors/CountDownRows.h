#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class CClockManager;
class WallTime;
class QWidget;

// Writes a countdown the user entered to table Clocks and hands the row to the
// manager, so the scheduler counts it from the next second. Failures are told
// to the user with `owner` as the message box's parent.
class CountDownRows final {
public:
    CountDownRows() = delete;

    // A new countdown from now to `due`; its ID (any 32-bit ID, 0 and negative
    // ones included), or nothing when nothing was stored.
    static std::optional<int> Create(CClockManager& manager, QWidget* owner, const QString& title,
                                     const QDateTime& due);
    // The same for an end moment that is already a stored moment.
    static std::optional<int> Create(CClockManager& manager, QWidget* owner, const QString& title,
                                     const WallTime& due);
    // Countdown `id` gets the title and end moment and counts anew from now;
    // `id`, or nothing when nothing was stored (the row is gone, or a failure).
    static std::optional<int> Update(CClockManager& manager, QWidget* owner, int id,
                                     const QString& title, const QDateTime& due);

    static QString missingMessage();     // "修改失败！记录不存在或已被删除！"
    static QString unreadableMessage();  // an end moment that is not a date-time
};
