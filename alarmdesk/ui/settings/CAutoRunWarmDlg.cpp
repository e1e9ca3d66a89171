/*
 * Asks whether the program should start with the desktop, and closes by itself if no answer comes.
 * CheckAutorunPrompt decides whether to ask, sets the seconds and runs the dialog; showing it
 * starts the timer. The buttons, Escape, the window's close and the timeout all end in finish,
 * which stops the timer and marks the dialog finished before closing it. The "no more" box is
 * stored just on the manual start, Escape and close paths.
 */
#include "alarmdesk/ui/settings/CAutoRunWarmDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "alarmdesk/ui/settings/Autorun.h"
#include "shared/controls/OwnedModal.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/MessageBox.h"

namespace {

const QString kAutoRunSection = QStringLiteral("alarmdesk");
const QString kFlagKey = QStringLiteral("autorunwarm");

velmora::platform::IniFile userProfile() {
    return velmora::platform::IniFile(
        velmora::platform::userProfilePath(QString::fromLatin1(velmora::platform::kAlarmProgram)));
}

QPushButton* button(const QString& text, int id, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("id%1").arg(id));
    // Push buttons in a dialog become the default when focused; without this, Enter would press
    // the focused button instead of the recommended one.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// A profile without the key counts as 1, so the prompt is wanted until rememberChoice stores 0.
bool CAutoRunWarmDlg::isPromptWanted() {
    return userProfile().intValue(kAutoRunSection, kFlagKey, 1) != 0;
}

// True means that the prompt was shown, whatever the answer.
bool CAutoRunWarmDlg::CheckAutorunPrompt(const QString& name, QWidget* parent) {
    if (!isPromptWanted() || autorun::IsAutorunOn(name)) {
        return false;
    }
    CAutoRunWarmDlg prompt(name, parent);
    // Set before DoModal, since showEvent displays the value at once.
    prompt.m_nSecondsLeft = kSeconds;
    prompt.DoModal();
    return true;
}

CAutoRunWarmDlg::CAutoRunWarmDlg(QString name, QWidget* parent)
    : QDialog(parent), m_strName(std::move(name)) {
    setObjectName(QStringLiteral("CAutoRunWarmDlg"));
    setWindowTitle(QStringLiteral("温馨提示"));

    auto* text = new QLabel(
        QStringLiteral("尚未设置开机自动启动，这可能导致您错过任务提醒\n是否设置开机启动?"), this);
    text->setTextFormat(Qt::PlainText);
    m_pNoMore = new QCheckBox(QStringLiteral("不再提示"), this);
    m_pNoMore->setObjectName(QStringLiteral("id1017"));
    m_pCountdown = new QLabel(this);
    m_pCountdown->setObjectName(QStringLiteral("id1055"));
    m_pCountdown->setTextFormat(Qt::PlainText);

    QPushButton* start = button(QStringLiteral("开机启动(推荐)"), 1, this);
    start->setDefault(true);
    QPushButton* manual = button(QStringLiteral("手动启动"), 2, this);
    QPushButton* later = button(QStringLiteral("下次提醒我"), 1053, this);
    connect(start, &QPushButton::clicked, this, &CAutoRunWarmDlg::OnStartWithDesktop);
    connect(manual, &QPushButton::clicked, this, &CAutoRunWarmDlg::OnManualStart);
    connect(later, &QPushButton::clicked, this, &CAutoRunWarmDlg::OnRemindLater);

    auto* status = new QHBoxLayout;
    status->addWidget(m_pNoMore);
    status->addStretch(1);
    status->addWidget(m_pCountdown);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start);
    buttons->addWidget(manual);
    buttons->addWidget(later);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(12);
    layout->addWidget(text);
    layout->addLayout(status);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer.setObjectName(QStringLiteral("timer6024"));
    m_timer.setInterval(kTimerPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_AUTORUN_CLOSE); });
}

int CAutoRunWarmDlg::DoModal() {
    return velmora::controls::execOwnedModal(*this);
}

void CAutoRunWarmDlg::showEvent(QShowEvent* event) {
    // A dialog can be shown more than once; a running timer is not restarted, nor a finished
    // countdown.
    if (!m_timer.isActive() && !m_bFinished) {
        showSecondsLeft();
        m_timer.start();
    }
    QDialog::showEvent(event);
}

void CAutoRunWarmDlg::showSecondsLeft() {
    m_pCountdown->setText(QStringLiteral("%1 秒后关闭本窗口").arg(m_nSecondsLeft));
}

void CAutoRunWarmDlg::OnTimer(int nIDEvent) {
    if (nIDEvent != TIMER_AUTORUN_CLOSE) {
        return;
    }
    // Zero stays on screen for one period before closing: from 3 left, three ticks show 2, 1 and 0
    // and the fourth closes.
    if (m_nSecondsLeft <= 0) {
        finish(Rejected);  // nothing stored: the prompt comes again
        return;
    }
    --m_nSecondsLeft;
    showSecondsLeft();
}

// The "no more" box is not read here, as an existing entry already keeps CheckAutorunPrompt
// silent. A failure is told, and the dialog still closes as accepted.
void CAutoRunWarmDlg::OnStartWithDesktop() {
    if (const velmora::platform::WriteResult made = autorun::SetAutorun(m_strName, true); !made) {
        tell(QStringLiteral("开机自动启动设置失败：\n") + made.detail());
    }
    finish(Accepted);
}

void CAutoRunWarmDlg::OnManualStart() {
    rememberChoice();
    finish(Rejected);
}

void CAutoRunWarmDlg::OnRemindLater() {
    // The check box is ignored: the prompt comes again at the next start.
    finish(Rejected);
}

// Escape arrives here and counts as the manual choice. This does not loop, because finish calls
// done, not reject.
void CAutoRunWarmDlg::reject() {
    OnManualStart();
}

void CAutoRunWarmDlg::closeEvent(QCloseEvent* event) {
    // Closing through done may send a close event too; the flag keeps the choice from being stored
    // twice.
    if (!m_bFinished) {
        rememberChoice();
        finish(Rejected);
    }
    event->accept();
}

// An unticked box leaves the stored flag as it is.
void CAutoRunWarmDlg::rememberChoice() {
    if (m_pNoMore->isChecked()) {
        velmora::platform::IniFile profile = userProfile();
        profile.setValue(kAutoRunSection, kFlagKey, QStringLiteral("0"));
        if (const velmora::platform::WriteResult saved = profile.save(); !saved) {
            tell(QStringLiteral("“不再提示”没有保存，下次启动时还会提示：\n") + saved.detail());
        }
    }
}

void CAutoRunWarmDlg::tell(const QString& failure) {
    m_timer.stop();  // the prompt closes once the message is read
    velmora::web::MessageBox::inform(this, failure);
}

void CAutoRunWarmDlg::finish(int result) {
    m_timer.stop();
    m_bFinished = true;
    done(result);
}
