/*
 * Builds the editor dialog that fits a request, runs it modally and turns the outcome into an
 * optional ID. The task and note editors hold the ID themselves once accepted, while the countdown
 * editor yields only a title and a due time, which go on to CountDownRows to be stored. A dialog
 * lives only as long as the call, so its result is read before the function returns.
 */
#include "alarmdesk/ui/editors/TaskEditors.h"

#include <memory>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ui/editors/CAlarmAddDlg.h"
#include "alarmdesk/ui/editors/CAppAddDlg.h"
#include "alarmdesk/ui/editors/CCountDownAddDlg.h"
#include "alarmdesk/ui/editors/CNoteAddDlg.h"
#include "alarmdesk/ui/editors/CPowerOffAddDlg.h"
#include "alarmdesk/ui/editors/CountDownRows.h"
#include "shared/controls/OwnedModal.h"

using velmora::controls::execOwnedModal;

std::optional<int> TaskEditors::EditTask(QWidget* parent, int clockType, Mode mode, int id) {
    std::unique_ptr<CTaskEditorDlg> editor;
    switch (clockType) {
        case TaskCodes::kAlarm: {
            auto alarm = std::make_unique<CAlarmAddDlg>(mode, id, m_manager, parent);
            // The scheduler is handed over while the pointer still has the concrete alarm type,
            // and before the dialog runs.
            if (m_wake) {
                alarm->setWakeScheduler(*m_wake);
            }
            editor = std::move(alarm);
            break;
        }
        case TaskCodes::kProgram:
            editor = std::make_unique<CAppAddDlg>(mode, id, m_manager, parent);
            break;
        case TaskCodes::kPowerOff:
            editor = std::make_unique<CPowerOffAddDlg>(mode, id, m_manager, parent);
            break;
        // An unknown clock type opens no dialog and answers like a cancelled one.
        default:
            return std::nullopt;
    }
    if (execOwnedModal(*editor) != QDialog::Accepted) {
        return std::nullopt;
    }
    return editor->resultTaskId();
}

std::optional<int> TaskEditors::EditCountDown(QWidget* parent, std::optional<int> id) {
    // The dialog only asks; the row is written here.
    CCountDownAddDlg editor(id, m_manager, parent);
    if (execOwnedModal(editor) != QDialog::Accepted) {
        return std::nullopt;
    }
    // The test asks whether an ID was given, not whether it is nonzero: 0 goes to Update.
    return id ? CountDownRows::Update(m_manager, parent, *id, editor.m_strTitle, editor.m_dtDue)
              : CountDownRows::Create(m_manager, parent, editor.m_strTitle, editor.m_dtDue);
}

std::optional<int> TaskEditors::EditNote(QWidget* parent, std::optional<int> noteId) {
    CNoteAddDlg editor(noteId, m_manager.store(), m_manager.clock(), parent);
    if (execOwnedModal(editor) != QDialog::Accepted) {
        return std::nullopt;
    }
    return editor.m_nNoteID;
}
