#pragma once

#include <QDate>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "alarmdesk/engine/TaskRequest.h"
#include "alarmdesk/store/WallTime.h"
#include "alarmdesk/ui/editors/LunarDateLists.h"
#include "alarmdesk/ui/editors/TaskEditorOpener.h"
#include "shared/controls/ClxDialog.h"

class CBaseClock;
class CClockManager;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QRadioButton;
class QTimeEdit;
class SoundChoice;

// What the alarm, run-program and power-off editors share: the three modes
// (add, modify, restore), the recurrence radios with their pickers and
// summary, the one-time date on the Gregorian or the lunar calendar, the time
// of day, and the save sequence that writes the task's `Clocks` row and hands
// it to the task list manager. A kind adds its own title control and fields
// through the hooks below.
//
// A final subclass builds its controls in its constructor and then calls
// OnInitDialog(); the caller runs the dialog modally and, after OK, reads
// resultTaskId().
class CTaskEditorDlg : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTaskEditorDlg)

public:
    using Mode = TaskEditorOpener::Mode;
    using FileChooser = std::function<std::optional<QString>()>;

    static constexpr int kFillDelayMs = 50;

    ~CTaskEditorDlg() override;

    // The ID of the task the last save wrote; nothing before a successful save.
    std::optional<int> resultTaskId() const { return m_nResultId; }
    Mode editMode() const { return m_nEditMode; }
    int taskId() const { return m_nTaskID; }
    int roundType() const { return m_nRoundType; }
    bool isLunar() const { return m_bLunar; }
    // The one-shot timer that fills the lunar lists after opening.
    const QTimer& fillTimer() const { return m_fillTimer; }
    bool lunarListsFilled() const { return m_lunar.isFilled(); }

    // Answers the editor's open-file dialogs (sound file, program path)
    // instead of showing them; an empty result means Cancel.
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // OK: SaveTask; the dialog closes only when the row was written.
    void accept() override;

protected:
    struct Kind {
        int clockType = 0;
        QString addCaption;
        QString modifyCaption;
        QString restoreCaption;
        int fillTimerId = 0;
    };

    CTaskEditorDlg(Kind kind, Mode mode, int taskId, CClockManager& manager, QWidget* parent);

    // Building blocks of the form, in the order a subclass lays them out.
    void addRow(const QString& label, QWidget* field);
    void addRow(const QString& label, QLayout* field,
                Qt::Alignment labelAlignment = Qt::AlignVCenter);
    QLayout* recurrenceRow();  // radios 1007-1012
    QLayout* dateRow();        // summary 1014, or 1083/1084 with 1015 or 1087-1089
    QLayout* timeRow();        // 1013
    // A radio button named "id<id>".
    static QRadioButton* makeRadio(const QString& text, int id, QWidget* parent);
    // The single-line title 1006 of the program and power-off editors.
    QLineEdit* createTitleEdit();
    // Creates the sound controls 1027-1029 (alarm and power-off only).
    SoundChoice* createSoundChoice();
    QLayout* soundRow() const;
    // The form followed by the 确定/取消 row; the dialog's only layout.
    void finishLayout(QLayout* extraBelow = nullptr);
    QGridLayout* form() const { return m_pForm; }

    // Opening (modes, loading, the deferred fill); called once by the final
    // class's constructor.
    void OnInitDialog();

    std::optional<QString> chooseFile(const QString& filter);
    SoundChoice* sound() const { return m_pSound; }
    CClockManager& manager() const { return m_manager; }

    // What each kind supplies.
    virtual QString titleText() const = 0;
    virtual QWidget* titleControl() const = 0;
    // A task object of this kind for reading a row (restore mode).
    virtual std::unique_ptr<CBaseClock> makeTask() const = 0;
    // Title and the kind's own fields (sound, content, path...) from a task.
    virtual void LoadKindFields(const CBaseClock& task) = 0;
    // The kind's own fields of the request (content, sound, program...).
    virtual void FillKindFields(TaskRequest& request) const = 0;
    // The program path's control, focused when it is missing.
    virtual QWidget* programControl() const { return nullptr; }
    // The yearly summary of a loaded task carries the calendar prefix.
    virtual bool yearlyPrefixOnLoad() const { return true; }
    virtual void OnAddMode() {}

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildCommonControls();
    void LoadTask(const CBaseClock& task);
    void LoadForModify();
    void LoadForRestore();
    void FillLunarLists();
    void ApplyRoundType(int type, const QString& summary);
    void checkRoundRadio(int type);
    void OnRoundClicked(int type);
    void OnWeekly();
    void OnMonthly();
    void OnYearly();
    void OnInterval();
    void SwitchToGregorian();
    void SwitchToLunar();
    void showCalendarControls(bool lunar);
    QString summaryFor(int type, bool yearlyPrefix) const;

    bool SaveTask();
    // The one-time due moment from the date and time fields; empty (after
    // telling the user) when it cannot be used.
    std::optional<WallTime> readDueMoment();
    // What the form holds, without the one-time due moment.
    TaskRequest request() const;

    const Kind m_kind;
    CClockManager& m_manager;
    const Mode m_nEditMode;
    int m_nTaskID;

    // The editor's recurrence state.
    int m_nRoundType = 0;
    QString m_strRoundDays;
    bool m_bLunar = false;
    int m_nEveryMonth = 1;
    int m_nEveryDay = 1;
    QString m_strStartText;
    int m_nIntDays = 0;
    int m_nIntHours = 0;
    int m_nIntMinutes = 30;
    bool m_bLoadedOnce = false;
    std::optional<int> m_nResultId;

    FileChooser m_chooseFile;
    QTimer m_fillTimer;

    QGridLayout* m_pForm = nullptr;
    QButtonGroup* m_pRoundGroup = nullptr;  // 1007-1012, ids 0-5
    QLabel* m_pSummary = nullptr;           // 1014
    QRadioButton* m_pGregorian = nullptr;   // 1083
    QRadioButton* m_pLunarRadio = nullptr;  // 1084
    QDateEdit* m_pDate = nullptr;           // 1015
    QComboBox* m_pLunarYear = nullptr;      // 1087
    QComboBox* m_pLunarMonth = nullptr;     // 1088
    QComboBox* m_pLunarDay = nullptr;       // 1089
    QTimeEdit* m_pTime = nullptr;           // 1013
    SoundChoice* m_pSound = nullptr;
    LunarDateLists m_lunar;
};
