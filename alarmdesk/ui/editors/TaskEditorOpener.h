#pragma once

#include <optional>

class QWidget;

// How the tab pages open the task editors without knowing their classes: the
// main window hands each page one opener. Every call runs its editor modally
// to `parent`'s window and returns the ID of the task or note it saved. The
// task editor answers nothing when the user cancelled (or the editor refused
// to open, after telling the user why): any 32-bit ID, 0 and negative ones
// included, is a task or note. The countdown and note editors answer the same
// way, and take nothing as the ID for "add one".
// Tasks themselves stay with CClockManager; callers find them again by ID.
class TaskEditorOpener {
public:
    // The editor's m_nEditMode.
    enum class Mode : int { Add = 0, Modify = 1, Restore = 2 };

    virtual ~TaskEditorOpener() = default;

    // An alarm, program or power-off task (`clockType` a TaskCodes::ClockType);
    // `id` is ignored in Add mode.
    virtual std::optional<int> EditTask(QWidget* parent, int clockType, Mode mode, int id) = 0;
    // A countdown: no `id` adds one, otherwise it changes that countdown.
    virtual std::optional<int> EditCountDown(QWidget* parent, std::optional<int> id) = 0;
    // A note of tb_note: no `noteId` adds one, otherwise it changes that note.
    virtual std::optional<int> EditNote(QWidget* parent, std::optional<int> noteId) = 0;
};
