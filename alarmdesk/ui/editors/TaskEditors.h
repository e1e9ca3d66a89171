#pragma once

#include "alarmdesk/ui/editors/TaskEditorOpener.h"

class CClockManager;
class WakeScheduler;

// The editors the program's pages open: the alarm, program and power-off
// editors, the countdown editor (whose result is stored here) and the note
// editor, all on the main window's task list manager.
class TaskEditors final : public TaskEditorOpener {
public:
    // `manager` (and `wake`, when given) must outlive this object.
    explicit TaskEditors(CClockManager& manager, const WakeScheduler* wake = nullptr)
        : m_manager(manager), m_wake(wake) {}

    std::optional<int> EditTask(QWidget* parent, int clockType, Mode mode, int id) override;
    std::optional<int> EditCountDown(QWidget* parent, std::optional<int> id) override;
    std::optional<int> EditNote(QWidget* parent, std::optional<int> noteId) override;

private:
    CClockManager& m_manager;
    const WakeScheduler* m_wake;
};
