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
        case TaskCodes::kAlarm:
            editor = std::make_unique<CAlarmAddDlg>(mode, id, m_manager, parent);
            break;
        case TaskCodes::kProgram:
            editor = std::make_unique<CAppAddDlg>(mode, id, m_manager, parent);
            break;
        case TaskCodes::kPowerOff:
            editor = std::make_unique<CPowerOffAddDlg>(mode, id, m_manager, parent);
            break;
        default:
            return std::nullopt;
    }
    if (execOwnedModal(*editor) != QDialog::Accepted) {
        return std::nullopt;
    }
    return editor->resultTaskId();
}

int TaskEditors::EditCountDown(QWidget* parent, int id) {
    // The dialog only asks; the row is written here.
    CCountDownAddDlg editor(id == 0 ? std::nullopt : std::optional(id), m_manager, parent);
    if (execOwnedModal(editor) != QDialog::Accepted) {
        return 0;
    }
    return id == 0
               ? CountDownRows::Create(m_manager, parent, editor.m_strTitle, editor.m_dtDue)
               : CountDownRows::Update(m_manager, parent, id, editor.m_strTitle, editor.m_dtDue);
}

int TaskEditors::EditNote(QWidget* parent, int noteId) {
    CNoteAddDlg editor(noteId == 0 ? std::nullopt : std::optional(noteId), m_manager.store(),
                       m_manager.clock(), parent);
    return execOwnedModal(editor) == QDialog::Accepted ? editor.m_nNoteID.value_or(0) : 0;
}
