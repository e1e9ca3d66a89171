#pragma once

#include <QString>
#include <QTime>
#include <optional>

#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/WallTime.h"

class CClockManager;
class RecordSet;

// A new or changed task as the editors, the D-Bus service and the command line
// describe it: its kind, title, rule and the kind's own fields. check() gives
// the editors' refusals in their order and words; save() writes the `Clocks`
// row through the store and files the task with the manager under its lock.
struct TaskRequest {
    enum class Mode { Add, Modify, Restore };

    // Why a request was refused, and which field the editor should focus.
    struct Refusal {
        enum class Field { None, Title, Program, Sound };
        QString text;
        Field field = Field::None;
    };

    // The outcome of save(): the filed task's ID, or what to tell the user
    // (also beside the ID when the task was filed but its wake option was
    // not stored).
    struct Saved {
        std::optional<int> id;
        QString error;
    };

    int clockType = TaskCodes::kAlarm;
    QString title;
    int roundType = TaskCodes::kOnce;
    bool lunar = false;
    WallTime due;       // a one-time task's moment, a countdown's end
    QTime timeOfDay;    // daily, weekly, monthly and yearly rules
    QString roundDays;  // weekly (1 = Sunday ... 7 = Saturday) and monthly days, "2,4,"
    int everyMonth = 1;
    int everyDay = 1;
    QString intervalStart;  // "yyyy-MM-dd HH:mm:ss"
    qint64 intervalMinutes = 30;
    // Alarms: content, sound and ring length; power-offs: sound, warning, action.
    QString content;
    QString sound = TaskCodes::defaultSoundName();
    int ringSeconds = 60;
    QString program;
    bool warnFirst = true;
    int powerOffType = TaskCodes::kShutDown;  // 0 keeps the stored action
    // Whether the task wakes the computer when it falls due; empty keeps what
    // is stored (nothing for a new task).
    std::optional<bool> wakesComputer;

    static QString noTitleMessage();           // "请填写任务标题"
    static QString noProgramMessage();         // "请选择目标程序"
    static QString invalidDueMessage();        // "到期日期或时间无效，请重新填写"
    static QString tooEarlyMessage();          // "时间不能早于当前!"
    static QString countdownNoTitleMessage();  // "请输入标题!"
    static QString countdownInvalidMessage();  // "指定时间无效，请重新选择!"
    static QString wakeNotStoredMessage();     // "唤醒电脑的设置没能保存"
    // Why the sound file `path` cannot be the task's sound; empty when it can
    // (a regular file under the cap, or none there: the built-in sound
    // stands in for a missing file).
    static QString soundRefusal(const QString& path);

    // The title and the kind's own fields (the sound file among them),
    // checked before the editors read the date.
    std::optional<Refusal> checkFields() const;
    // Every check, in the editors' order, against `now`.
    std::optional<Refusal> check(const WallTime& now) const;

    // The row's columns of this request (Restore also makes the row pending).
    void writeColumns(RecordSet& record, Mode mode) const;
    // Writes the row (a new one, or the row `id`) and files the task with the
    // manager; a countdown starts counting at the manager's now. Call check()
    // first.
    Saved save(CClockManager& manager, Mode mode, int id = 0) const;
};
