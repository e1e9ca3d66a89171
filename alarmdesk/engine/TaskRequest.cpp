/*
 * Checks a filled-in task and writes it to the store. check() looks at the fields through
 * checkFields() and then at the dates; save() repeats none of this, so it must be called after
 * check() has returned no refusal. Countdowns are stored through CountdownRecord, other kinds
 * through a RecordSet that writeColumns() fills. In both cases the manager files the stored row,
 * and notifications go out only once an ID has come back.
 */
#include "alarmdesk/engine/TaskRequest.h"

#include <QCoreApplication>
#include <limits>
#include <mutex>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/CountdownRecord.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "shared/platform/SoundFile.h"

namespace {

// A time of day as the store keeps it: on the zero day of the stored
// date-times.
WallTime onZeroDay(const QTime& time) {
    return WallTime::fromParts(1899, 12, 30, time.hour(), time.minute(), time.second());
}

using Refusal = TaskRequest::Refusal;

// Field::None is for refusals that are not tied to one input, such as a due moment that has
// passed.
Refusal refusal(const QString& text, Refusal::Field field = Refusal::Field::None) {
    return Refusal{text, field};
}

}  // namespace

QString TaskRequest::noTitleMessage() {
    return QStringLiteral("请填写任务标题");
}
QString TaskRequest::noProgramMessage() {
    return QStringLiteral("请选择目标程序");
}
QString TaskRequest::invalidDueMessage() {
    return QStringLiteral("到期日期或时间无效，请重新填写");
}
QString TaskRequest::tooEarlyMessage() {
    return QStringLiteral("时间不能早于当前!");
}
QString TaskRequest::countdownNoTitleMessage() {
    return QStringLiteral("请输入标题!");
}
QString TaskRequest::countdownInvalidMessage() {
    return QStringLiteral("指定时间无效，请重新选择!");
}

QString TaskRequest::wakeNotStoredMessage() {
    return QStringLiteral("唤醒电脑的设置没能保存");
}

// Returns the reason a sound cannot be used, or an empty text if it can.
QString TaskRequest::soundRefusal(const QString& path) {
    using velmora::platform::SoundFile;
    // Neither of these names a file, so there is nothing to inspect.
    if (path.isEmpty() || path == TaskCodes::defaultSoundName()) {
        return {};
    }
    const auto text = [](const char* source) {
        return QCoreApplication::translate("TaskRequest", source);
    };
    switch (SoundFile::inspect(path)) {
        case SoundFile::Verdict::Usable:
        case SoundFile::Verdict::Missing:
            return {};
        case SoundFile::Verdict::NotRegular:
            return text("提示音不是普通的声音文件，请重新选择：%1").arg(path);
        case SoundFile::Verdict::TooLarge:
            // The size goes in before the path, so a percent sequence inside the path cannot be
            // taken for a place marker.
            return text("提示音文件太大（不能超过 %1 MB），请重新选择：%2")
                .arg(SoundFile::kMaxBytes / (1024 * 1024))
                .arg(path);
        case SoundFile::Verdict::Unreachable:
            return text("提示音文件无法读取，请重新选择：%1").arg(path);
    }
    return {};
}

// The checks that need no clock. The first failing field decides the message, with the title ahead
// of program and sound.
std::optional<Refusal> TaskRequest::checkFields() const {
    // A countdown needs just a title and has its own wording for a missing one.
    if (clockType == TaskCodes::kCountDown) {
        if (title.isEmpty()) {
            return refusal(countdownNoTitleMessage(), Refusal::Field::Title);
        }
        return std::nullopt;
    }
    if (title.isEmpty()) {
        return refusal(noTitleMessage(), Refusal::Field::Title);
    }
    if (clockType == TaskCodes::kProgram && program.isEmpty()) {
        return refusal(noProgramMessage(), Refusal::Field::Program);
    }
    // A power-off without warning opens no alert and rings nothing.
    if (clockType == TaskCodes::kAlarm || (clockType == TaskCodes::kPowerOff && warnFirst)) {
        if (const QString refused = soundRefusal(sound); !refused.isEmpty()) {
            return refusal(refused, Refusal::Field::Sound);
        }
    }
    return std::nullopt;
}

std::optional<Refusal> TaskRequest::check(const WallTime& now) const {
    if (std::optional<Refusal> fields = checkFields()) {
        return fields;
    }
    if (clockType == TaskCodes::kCountDown) {
        // A moment that does not exist on this clock is refused, never passed on.
        if (!due.isValid() || !due.toDateTime().isValid()) {
            return refusal(countdownInvalidMessage());
        }
        // A moment equal to now is still accepted.
        if (due < now) {
            return refusal(tooEarlyMessage());
        }
        return std::nullopt;
    }
    // Daily, weekly, monthly and yearly rules have no single due moment, so no date is compared
    // for them here.
    if (roundType == TaskCodes::kOnce) {
        if (!due.isValid()) {
            return refusal(invalidDueMessage());
        }
        if (due < now) {
            return refusal(tooEarlyMessage());
        }
    }
    if (roundType == TaskCodes::kInterval) {
        // An interval rule needs a start it can count from and at least a minute.
        if (intervalMinutes < 1) {
            return refusal(QStringLiteral("间隔时间不能小于1分钟!"));
        }
        // interval_Miniter and the rule's arithmetic hold 32-bit minutes.
        if (intervalMinutes > std::numeric_limits<qint32>::max()) {
            // The limit is 2147483647 minutes: 1491308 days are 2147483520 minutes, and the
            // remaining 127 are 2 hours 7 minutes.
            return refusal(QStringLiteral("间隔时间不能超过1491308天2小时7分钟!"));
        }
        if (!WallTime::fromText(intervalStart).isValid()) {
            return refusal(QStringLiteral("起始时间无效，请重新选择间隔"));
        }
    }
    return std::nullopt;
}

// Sets the columns that belong to this rule and kind and leaves the others alone, so an existing
// row keeps old values in columns its new rule does not use. The record must already be positioned
// on a new or existing row.
void TaskRequest::writeColumns(RecordSet& record, Mode mode) const {
    record.setValue(QStringLiteral("clock_type"), clockType);
    record.setValue(QStringLiteral("clock_name"), title);
    record.setValue(QStringLiteral("round_type"), roundType);
    record.setValue(QStringLiteral("bCalendarType"), lunar);
    switch (roundType) {
        case TaskCodes::kOnce:
            record.setValue(QStringLiteral("stop_date"), due);
            break;
        case TaskCodes::kDaily:
            // Repeating rules share stop_date with one-time tasks but store only a time of day in
            // it.
            record.setValue(QStringLiteral("stop_date"), onZeroDay(timeOfDay));
            break;
        case TaskCodes::kWeekly:
        case TaskCodes::kMonthly:
            record.setValue(QStringLiteral("stop_date"), onZeroDay(timeOfDay));
            record.setValue(QStringLiteral("round_days"), roundDays);
            break;
        case TaskCodes::kYearly:
            record.setValue(QStringLiteral("every_month"), everyMonth);
            record.setValue(QStringLiteral("every_day"), everyDay);
            record.setValue(QStringLiteral("stop_date"), onZeroDay(timeOfDay));
            break;
        case TaskCodes::kInterval:
            record.setValue(QStringLiteral("start_time"), WallTime::fromText(intervalStart));
            // The cast loses nothing as long as check() has passed, since it limits the minutes to
            // 32 bits.
            record.setValue(QStringLiteral("interval_Miniter"), int(intervalMinutes));
            break;
        default:
            break;
    }
    // Restoring makes the task pending again; a plain change leaves the state column as it was.
    if (mode == Mode::Restore) {
        record.setValue(QStringLiteral("state"), int(TaskCodes::kPending));
    }
    switch (clockType) {
        case TaskCodes::kAlarm:
            record.setValue(QStringLiteral("clock_content"), content);
            record.setValue(QStringLiteral("warm_voice"), sound);
            record.setValue(QStringLiteral("warm_sec"), ringSeconds);
            break;
        case TaskCodes::kProgram:
            record.setValue(QStringLiteral("appPath"), program);
            break;
        case TaskCodes::kPowerOff:
            record.setValue(QStringLiteral("clock_content"), QStringLiteral(""));
            record.setValue(QStringLiteral("warm_voice"), sound);
            record.setValue(QStringLiteral("bringForwardWarm"), warnFirst ? 1 : 0);
            // With no action chosen the row keeps the one it had.
            if (powerOffType > 0) {
                record.setValue(QStringLiteral("poffType"), powerOffType);
            }
            break;
        default:
            break;
    }
}

// Stores the task and returns its ID, or no ID and a message. The id argument matters only when
// not adding.
TaskRequest::Saved TaskRequest::save(CClockManager& manager, Mode mode, int id) const {
    ClockStore& store = manager.store();
    const bool adding = mode == Mode::Add;
    if (clockType == TaskCodes::kCountDown) {
        try {
            const WallTime now = manager.clock().wallNow();
            const RecordSet record = adding ? CountdownRecord::insert(store, title, due, now)
                                            : CountdownRecord::update(store, id, title, due, now);
            // An update that finds no row comes back as an empty record rather than as an
            // exception.
            if (record.isEmpty()) {
                return {std::nullopt, QStringLiteral("修改失败！记录不存在或已被删除！")};
            }
            const std::optional<int> savedId = manager.FileStoredRow(record, adding);
            if (!savedId) {
                return {std::nullopt, QStringLiteral("保存失败！")};
            }
            if (adding) {
                manager.notifyAdded(*savedId);
            }
            return {savedId, {}};
        } catch (const DatabaseError& error) {
            return {std::nullopt, error.description()};
        }
    }
    // Any ID may name a stored task (imported rows keep theirs): only the
    // mode tells a new task.
    RecordSet record =
        adding ? store.OpenNewClock() : store.OpenClockById(id, ClockStore::Access::Updatable);
    if (!record.isOpen()) {
        return {std::nullopt, QStringLiteral("打开数据库失败！")};
    }
    // Declared outside the try block because the wake setting and the notifications below need it
    // after the record is closed.
    std::optional<int> savedId;
    try {
        if (adding) {
            // The order matters: addNew() prepares the row, writeColumns() fills it, update()
            // stores it, and FileStoredRow() then reads the stored row while the record is still
            // open.
            record.addNew();
        } else if (record.isEmpty()) {
            return {std::nullopt, QStringLiteral("修改失败！记录不存在或已被删除！")};
        }
        writeColumns(record, mode);
        record.update();
        savedId = manager.FileStoredRow(record, adding);
        record.close();
    } catch (const DatabaseError& error) {
        return {std::nullopt, error.description()};
    }
    if (!savedId) {
        return {std::nullopt, QStringLiteral("保存失败！")};
    }
    // Needs the ID, so it comes after the row is stored. No given value counts as success, and a
    // failure does not undo the save.
    const bool wakeStored = !wakesComputer || store.SetWakesComputer(*savedId, *wakesComputer);
    // A restored task joins the running tasks as a new one does.
    if (mode != Mode::Modify) {
        manager.notifyAdded(*savedId);
    } else {
        manager.notifyChanged(*savedId);
    }
    // The ID and a message can both be present when just the wake setting failed, so success must
    // be judged by the ID and not by an empty message.
    return {savedId, wakeStored ? QString() : wakeNotStoredMessage()};
}
