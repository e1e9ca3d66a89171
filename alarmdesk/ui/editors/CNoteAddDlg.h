#pragma once

#include <QString>
#include <optional>

#include "shared/controls/ClxDialog.h"

class Clock;
class ClockStore;
class QPlainTextEdit;

// Edits the text of a note of table tb_note and stores it on OK. Without
// m_nNoteID it adds a note; otherwise that note (any 32-bit ID, legacy rows'
// 0 and negative ones too) is loaded for a change. After OK the caller
// reads m_nNoteID (the new row's ID when adding), m_strNoteText and
// m_strEditDate ("yyyy-MM-dd HH:mm:ss", now).
class CNoteAddDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNoteAddDlg)

public:
    // UpdateNote's results.
    static constexpr int kStored = 1;
    static constexpr int kMissing = 2;
    static constexpr int kNotStored = 3;

    // `clock` gives the edit time.
    CNoteAddDlg(std::optional<int> nNoteID, ClockStore& store, const Clock& clock,
                QWidget* parent = nullptr);

    static QString loadFailedMessage();   // "加载数据失败！"
    static QString loadMissingMessage();  // "数据不存在或已删除！"
    static QString saveMissingMessage();  // "数据不存在或已删除!"

    QPlainTextEdit* textEdit() const { return m_pText; }  // id1022

    // Shows the note m_nNoteID; tells the user when it cannot be read.
    void LoadNote();
    // A new row with `text`; its ID, or nothing after showing the database's
    // reason.
    std::optional<int> AddNote(QWidget* owner, const QString& text);
    // Stores `text` and the edit time in row `id`: kStored, kMissing (told) or
    // kNotStored (told when the database gave a reason).
    int UpdateNote(QWidget* owner, int id, const QString& text);

    std::optional<int> m_nNoteID;
    QString m_strNoteText;
    QString m_strEditDate;

    // OK: stores the note; the dialog stays open when that fails.
    void accept() override;

private:
    QWidget* owner();

    ClockStore& m_store;
    const Clock& m_clock;
    QPlainTextEdit* m_pText = nullptr;
};
