/*
 * Loads one note into a text field and writes it back through a RecordSet. The presence of
 * m_nNoteID decides the path: the constructor loads an existing note, and accept() calls either
 * AddNote or UpdateNote. Database errors are caught in these methods and turned into a message and
 * a result, and the dialog closes only when the row has been stored.
 */
#include "alarmdesk/ui/editors/CNoteAddDlg.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/StoredValue.h"
#include "alarmdesk/ui/editors/EditorWidgets.h"
#include "shared/web/MessageBox.h"

using velmora::web::MessageBox;

CNoteAddDlg::CNoteAddDlg(std::optional<int> nNoteID, ClockStore& store, const Clock& clock,
                         QWidget* parent)
    : ClxDialog(parent), m_nNoteID(nNoteID), m_store(store), m_clock(clock) {
    setWindowTitle(QStringLiteral("添加记事本"));
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("id1022"));
    m_pText->setAccessibleName(QStringLiteral("记事内容"));
    // Tab moves on to the buttons instead of typing a tab into the note.
    m_pText->setTabChangesFocus(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_pText, 1);
    EditorWidgets::addOkCancel(this, layout);
    // 316 x 180 dialog units.
    resize(474, 293);

    if (m_nNoteID) {
        setWindowTitle(QStringLiteral("修改记事本"));
        LoadNote();
    }
    m_pText->setFocus();
}

QString CNoteAddDlg::loadFailedMessage() {
    return QStringLiteral("加载数据失败！");
}

QString CNoteAddDlg::loadMissingMessage() {
    return QStringLiteral("数据不存在或已删除！");
}

QString CNoteAddDlg::saveMissingMessage() {
    return QStringLiteral("数据不存在或已删除!");
}

// Messages about storing belong to the parent window when there is one, otherwise to the dialog
// itself.
QWidget* CNoteAddDlg::owner() {
    return parentWidget() ? parentWidget() : this;
}

// A set that did not open, one without a row and a failing read are told apart here; after each of
// them the text field is left unchanged. m_nNoteID must hold a value.
void CNoteAddDlg::LoadNote() {
    RecordSet rs = m_store.OpenNoteById(*m_nNoteID, ClockStore::Access::ReadOnly);
    if (!rs.isOpen()) {
        MessageBox::inform(this, loadFailedMessage());
        return;
    }
    if (rs.isEmpty()) {
        MessageBox::inform(this, loadMissingMessage());
        return;
    }
    try {
        m_strNoteText = rs.value(QStringLiteral("content")).toString();
    } catch (const DatabaseError&) {
        MessageBox::inform(this, loadFailedMessage());
        return;
    }
    m_pText->setPlainText(m_strNoteText);
}

std::optional<int> CNoteAddDlg::AddNote(QWidget* owner, const QString& text) {
    try {
        RecordSet rs = m_store.OpenNewNote();
        rs.addNew();  // throws when the set did not open
        rs.setValue(QStringLiteral("content"), text);
        rs.update();
        // Read after update() has stored the row and before close(), while the set is still open.
        const int id = StoredValue::toInt32(rs.value(QStringLiteral("ID")));
        rs.close();
        return id;
    } catch (const DatabaseError& error) {
        MessageBox::inform(owner, error.description());
        return std::nullopt;
    }
}

// A set that does not open returns kNotStored without a message. Callers can therefore not take
// that result as a sign that the user was told.
int CNoteAddDlg::UpdateNote(QWidget* owner, int id, const QString& text) {
    try {
        RecordSet rs = m_store.OpenNoteById(id, ClockStore::Access::Updatable);
        if (!rs.isOpen()) {
            return kNotStored;
        }
        if (rs.isEmpty()) {
            // Closed before the message, so the set is not held open while the box is up.
            rs.close();
            MessageBox::inform(owner, saveMissingMessage());
            return kMissing;
        }
        rs.setValue(QStringLiteral("content"), text);
        // Text and edit time go out in the same update().
        rs.setValue(QStringLiteral("lastEditDate"), m_clock.wallNow());
        rs.update();
        rs.close();
        return kStored;
    } catch (const DatabaseError& error) {
        MessageBox::inform(owner, error.description());
        return kNotStored;
    }
}

// The public members are set before storing, so after a failure they hold the unsaved input; they
// count only after OK.
void CNoteAddDlg::accept() {
    m_strNoteText = m_pText->toPlainText();
    m_strEditDate = m_clock.wallNow().toText();
    if (!m_nNoteID) {
        const std::optional<int> id = AddNote(owner(), m_strNoteText);
        if (!id) {
            return;
        }
        // Set only on success: after a failed add it stays empty, and the next OK tries to add
        // again instead of updating a row that does not exist.
        m_nNoteID = id;
    } else if (UpdateNote(owner(), *m_nNoteID, m_strNoteText) != kStored) {
        // kMissing keeps the dialog open as well, so the text can still be copied out.
        return;
    }
    ClxDialog::accept();
}
