#pragma once

#include <QList>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

class CClockManager;
class QWidget;

// "导入日历…" and "导出日历…" of the main window: the file choice, the
// calendar work of alarmdesk/ical, the message (plain text), and after an
// import the new tasks filed with the manager as an editor files a saved task.
// The file's program and power-off tasks are imported only when the user
// ticks them in ImportConsentDlg.
class CalendarTransfer final {
public:
    // Answer the dialogs instead of showing them (tests); empty means Cancel.
    using FileChooser = std::function<std::optional<QString>()>;
    using TimeChooser = std::function<std::optional<QTime>()>;

    explicit CalendarTransfer(CClockManager& manager) : m_manager(manager) {}

    void setOpenFileChooser(FileChooser chooser) { m_chooseOpen = std::move(chooser); }
    void setSaveFileChooser(FileChooser chooser) { m_chooseSave = std::move(chooser); }
    void setAllDayTimeChooser(TimeChooser chooser) { m_chooseTime = std::move(chooser); }

    // Asks for a file and imports it; the IDs of the tasks filed with the
    // manager, in file order (none when cancelled or refused).
    QList<int> Import(QWidget* owner);
    // Asks for a file name and writes every active task to it.
    void Export(QWidget* owner);

private:
    std::optional<QString> chooseOpen(QWidget* owner) const;
    std::optional<QString> chooseSave(QWidget* owner) const;
    std::optional<QTime> chooseAllDayTime(QWidget* owner) const;

    CClockManager& m_manager;
    FileChooser m_chooseOpen;
    FileChooser m_chooseSave;
    TimeChooser m_chooseTime;
};
