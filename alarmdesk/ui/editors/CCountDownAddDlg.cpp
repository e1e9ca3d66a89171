/*
 * Shows a title, a date and a time, and checks them when the user confirms. The constructor fills
 * the fields with the present moment and, given an ID, replaces them with that task's values.
 * accept() copies the fields to the public members and closes the dialog only when all its checks
 * pass, so those members count only after OK.
 */
#include "alarmdesk/ui/editors/CCountDownAddDlg.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <mutex>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/TaskRequest.h"
#include "alarmdesk/ui/editors/CountDownRows.h"
#include "alarmdesk/ui/editors/EditorWidgets.h"
#include "shared/web/MessageBox.h"

CCountDownAddDlg::CCountDownAddDlg(std::optional<int> nTaskID, CClockManager& manager,
                                   QWidget* parent)
    : ClxDialog(parent), m_nTaskID(nTaskID), m_manager(manager) {
    m_pTitle = new QLineEdit(this);
    m_pTitle->setObjectName(QStringLiteral("id1006"));
    m_pDate = new QDateEdit(this);
    m_pDate->setObjectName(QStringLiteral("id1015"));
    m_pDate->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    m_pDate->setCalendarPopup(true);
    m_pTime = new QTimeEdit(this);
    m_pTime->setObjectName(QStringLiteral("id1013"));
    m_pTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("标题："), this), 0, 0);
    grid->addWidget(m_pTitle, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("指定时间："), this), 1, 0);
    grid->addWidget(m_pDate, 1, 1);
    grid->addWidget(m_pTime, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->addLayout(grid);
    layout->addStretch();
    EditorWidgets::addOkCancel(this, layout);
    // 253 x 99 dialog units.
    resize(380, 190);

    // Set before the lookup, so the fields hold a usable moment both when adding and when the task
    // is not found.
    showMoment(m_manager.clock().now());
    if (!m_nTaskID) {
        setWindowTitle(QStringLiteral("添加倒计时"));
        return;
    }
    setWindowTitle(QStringLiteral("修改倒计时"));
    bool found = false;
    {
        // The scheduler may refresh the task meanwhile: copy under its lock.
        std::lock_guard lock(m_manager.listMutex());
        // The pointer is used only inside this block, under the lock; the name and moment are
        // copied to the widgets and nothing keeps the pointer afterwards.
        if (const CBaseClock* task = m_manager.FindById(*m_nTaskID)) {
            found = true;
            m_pTitle->setText(task->name());
            showMoment(task->stopDate().toDateTime());
        }
    }
    // The message waits until the lock is released, so the task list is not held while the user is
    // being told.
    if (!found) {
        velmora::web::MessageBox::inform(this, expiredMessage());
    }
}

QString CCountDownAddDlg::expiredMessage() {
    return QStringLiteral("过期任务，无法修改！");
}

QString CCountDownAddDlg::noTitleMessage() {
    return TaskRequest::countdownNoTitleMessage();
}

QString CCountDownAddDlg::tooEarlyMessage() {
    return TaskRequest::tooEarlyMessage();
}

// An invalid moment leaves the fields as they are, so a task without a usable date keeps the
// present moment set earlier.
void CCountDownAddDlg::showMoment(const QDateTime& moment) {
    if (!moment.isValid()) {
        return;
    }
    m_pDate->setDate(moment.date());
    m_pTime->setTime(moment.time());
}

// Checks run in order: title, existing moment, not in the past. The first that fails shows its
// message and returns without calling the base accept(), which keeps the dialog open with the
// input intact.
void CCountDownAddDlg::accept() {
    m_strTitle = m_pTitle->text();
    if (m_strTitle.isEmpty()) {
        velmora::web::MessageBox::inform(this, noTitleMessage());
        m_pTitle->setFocus();
        return;
    }
    // The two fields are joined into one moment before any check, since a time alone cannot tell
    // past from future.
    const WallTime due = EditorWidgets::wallTimeOf(m_pDate, m_pTime);
    m_dtDue = due.toDateTime();
    // A moment that does not exist on this clock is refused, never passed on.
    if (!due.isValid() || !m_dtDue.isValid()) {
        velmora::web::MessageBox::inform(this, CountDownRows::unreadableMessage());
        return;
    }
    // Only an earlier moment is refused; one equal to now passes. With now at 10:00:00, 09:59:59
    // is refused and 10:00:00 is taken.
    if (due < m_manager.clock().wallNow()) {
        velmora::web::MessageBox::inform(this, tooEarlyMessage());
        return;
    }
    ClxDialog::accept();
}
