/*
 * Moves tasks between the program's store and iCalendar files, with the questions and messages
 * around that. An import goes from the chosen file through the time for all-day items and the
 * consent for guarded tasks into the store, and only then are the stored rows filed with the
 * manager. An export goes the other way, from the store through a buffer in memory to the chosen
 * file. In both directions a Cancel ends the work silently, while a failure to read, build or
 * write the file shows a message.
 */
#include "alarmdesk/ui/main/CalendarTransfer.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/ical/TaskCalendar.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/ui/editors/EditorWidgets.h"
#include "alarmdesk/ui/main/ImportConsentDlg.h"
#include "shared/controls/OwnedModal.h"
#include "shared/platform/AtomicFile.h"
#include "shared/web/MessageBox.h"

using velmora::web::MessageBox;

namespace {

const QString kFilter = QStringLiteral("日历文件 (*.ics);;所有文件 (*)");

// Maps an empty path to nullopt, so callers test for one kind of Cancel whether the answer came
// from a file dialog or from a set chooser.
std::optional<QString> nonEmpty(const QString& path) {
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

}  // namespace

std::optional<QString> CalendarTransfer::chooseOpen(QWidget* owner) const {
    return m_chooseOpen ? m_chooseOpen()
                        : nonEmpty(velmora::controls::chooseOpenFile(owner, kFilter));
}

std::optional<QString> CalendarTransfer::chooseSave(QWidget* owner) const {
    return m_chooseSave
               ? m_chooseSave()
               : nonEmpty(velmora::controls::chooseSaveFile(owner, kFilter, QStringLiteral("ics")));
}

// Asks at what time of day all-day items should remind. Nullopt means Cancel, and Import then
// gives up before anything is stored.
std::optional<QTime> CalendarTransfer::chooseAllDayTime(QWidget* owner) const {
    if (m_chooseTime) {
        return m_chooseTime();
    }
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("AllDayTimeDlg"));
    dialog.setWindowTitle(QStringLiteral("导入日历"));
    // Starts from the value of a fresh ImportOptions, so confirming at once gives the same time as
    // leaving the option alone.
    auto* time = new QTimeEdit(velmora::ical::ImportOptions().allDayTime, &dialog);
    time->setObjectName(QStringLiteral("allDayTime"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("日历中有全天日程，提醒时间："), &dialog);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    row->addWidget(time);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    EditorWidgets::addOkCancel(&dialog, layout);
    if (velmora::controls::execOwnedModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    // The edit is a child of the dialog, which lives until this function returns, so it can still
    // be read after the dialog has closed.
    return time->time();
}

QList<int> CalendarTransfer::Import(QWidget* owner) {
    const std::optional<QString> path = chooseOpen(owner);
    if (!path) {
        return {};
    }
    QByteArray data;
    QString error;
    if (!velmora::ical::readCalendarFile(*path, &data, &error)) {
        MessageBox::inform(owner, QStringLiteral("导入日历失败：%1").arg(error));
        return {};
    }
    velmora::ical::ImportOptions options;
    // Asked only when the file has all-day items; otherwise the options keep their default time.
    if (velmora::ical::hasAllDayItems(data)) {
        const std::optional<QTime> time = chooseAllDayTime(owner);
        if (!time) {
            return {};
        }
        options.allDayTime = *time;
    }
    // Nothing from a file runs a program or powers off without the user's tick.
    options.askConsent = [owner](const QList<velmora::ical::GuardedItem>& items) {
        return ImportConsentDlg(items, owner).DoModal();
    };
    const velmora::ical::ImportReport report =
        velmora::ical::importTasks(m_manager.store(), data, options, m_manager.clock());
    if (report.cancelled) {
        return {};
    }
    // The new rows join the schedule the way an editor's saved row does.
    QString fileError;
    // The rows are already in the store at this point, so an error here does not undo the import:
    // it only adds the line below, saying that some tasks take effect after the next start.
    const QList<int> filed = m_manager.FileStoredTasks(report.importedIds, &fileError);
    QString text = report.summaryText();
    if (!fileError.isEmpty()) {
        text += QStringLiteral("\n部分任务要到下次启动后才会生效：%1").arg(fileError);
    }
    MessageBox::inform(owner, text, QStringLiteral("导入日历"));
    return filed;
}

void CalendarTransfer::Export(QWidget* owner) {
    const std::optional<QString> path = chooseSave(owner);
    if (!path) {
        return;
    }
    QByteArray data;
    QString error;
    // The whole calendar is built in memory first, so a failure here returns before the chosen
    // file is touched.
    if (!velmora::ical::exportTasks(m_manager.store(), {}, &data, &error, m_manager.clock())) {
        MessageBox::inform(owner, QStringLiteral("导出日历失败：%1").arg(error));
        return;
    }
    // Written beside and renamed over the old file: a failure keeps it.
    const velmora::platform::WriteResult written =
        velmora::platform::writeFileAtomically(*path, data);
    if (!written) {
        MessageBox::inform(owner, QStringLiteral("导出日历失败：\n") + written.detail());
        return;
    }
    // The number is the count of BEGIN:VEVENT in the written data: three events show 3, and a
    // calendar without events still reports success with 0. The path is filled in last, so a "%1"
    // inside it is not taken for a place marker.
    MessageBox::inform(owner,
                       QStringLiteral("已导出 %1 个任务到：\n%2")
                           .arg(data.count("BEGIN:VEVENT"))
                           .arg(QDir::toNativeSeparators(*path)),
                       QStringLiteral("导出日历"));
}
