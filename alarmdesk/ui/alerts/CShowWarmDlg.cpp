#include "alarmdesk/ui/alerts/CShowWarmDlg.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <array>
#include <mutex>
#include <utility>

#include "alarmdesk/engine/CClockAlarm.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/CClockPowerOff.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/NextDue.h"
#include "alarmdesk/engine/SpanText.h"
#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ui/alerts/AlertColours.h"
#include "alarmdesk/ui/alerts/AlertNotice.h"
#include "alarmdesk/ui/alerts/DeliberateKeys.h"
#include "shared/controls/AccessibleFactory.h"
#include "shared/controls/PlainLabel.h"
#include "shared/controls/SkinColours.h"
#include "shared/controls/SkinPalette.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "shared/web/MessageBox.h"
#include "shared/web/ServerAddresses.h"

using alertcolours::useApplicationPalette;

namespace {

struct SnoozeChoice {
    const char16_t* text;
    int minutes;
};
constexpr SnoozeChoice kSnoozeChoices[] = {
    {u"一分钟", 1},  {u"二分钟", 2},    {u"三分钟", 3},  {u"五分钟", 5},
    {u"十分钟", 10}, {u"十五分钟", 15}, {u"半小时", 30}, {u"一小时", 60},
};

// The client area of the window, 315 x 205 dialog units of the classic font.
constexpr QSize kAlertClientSize(473, 308);
// The web panel sits this far inside its group box.
constexpr int kPanelInset = 2;
// How long after the last alert opened the web panels are built.
constexpr int kPanelDelayMs = 250;

const QString kMuteText = QStringLiteral("静音");
const QString kPlayText = QStringLiteral("播放");

bool isOneTime(const CBaseClock& task) {
    return task.roundType() == TaskCodes::kOnce;
}

QLabel* plainLabel(const QString& text, const char* id, QWidget* parent) {
    QLabel* label = velmora::controls::plainLabel(text, parent);  // task titles are never markup
    label->setObjectName(QString::fromLatin1(id));
    label->setWordWrap(true);
    return label;
}

}  // namespace

CShowWarmDlg* CShowWarmDlg::ShowFor(int id, CClockManager& manager, TaskActions& actions,
                                    const Placement& place) {
    auto* dialog = new CShowWarmDlg(id, manager, actions);
    if (!dialog->OnInitDialog()) {
        delete dialog;
        return nullptr;
    }
    if (place) {
        dialog->move(place(dialog->size()));
    }
    dialog->show();
    // Seen on another workspace or behind a full-screen program too.
    QApplication::alert(dialog);
    // Heard too: screen readers speak an alert's window when it comes up.
    QAccessibleEvent opened(dialog, QAccessible::Alert);
    QAccessible::updateAccessibility(&opened);
    return dialog;
}

CShowWarmDlg::CShowWarmDlg(int id, CClockManager& manager, TaskActions& actions)
    : ClxDialog(nullptr, Qt::WindowStaysOnTopHint),
      m_nID(id),
      m_manager(manager),
      m_actions(actions) {
    setObjectName(QStringLiteral("CShowWarmDlg"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Before any control exists: the controls take their colours from
    // palettes (AlertColours).
    setStyleSheet(QString());
    setWindowTitle(QStringLiteral("查看"));
    velmora::controls::setAccessibleRole(this, QAccessible::AlertMessage);
    buildControls();
    setUpDeliberateActs();
    resize(kAlertClientSize.grownBy(contentsMargins()));

    m_powerOffTimer.setObjectName(QStringLiteral("timer3026"));
    m_ringTimer.setObjectName(QStringLiteral("timer3027"));
    for (QTimer* timer : {&m_powerOffTimer, &m_ringTimer}) {
        timer->setInterval(kTimerPeriodMs);
    }
    connect(&m_powerOffTimer, &QTimer::timeout, this, [this] { OnTimer(kPowerOffTimer); });
    connect(&m_ringTimer, &QTimer::timeout, this, [this] { OnTimer(kRingTimer); });
    connect(&m_notification, &velmora::platform::DesktopNotification::actionInvoked, this,
            &CShowWarmDlg::OnNotificationAction);
    connect(&m_sound, &velmora::platform::CSoundPlayer::started, this,
            &CShowWarmDlg::OnSoundStarted);
}

void CShowWarmDlg::buildControls() {
    const velmora::controls::SkinPalette& skin = velmora::controls::SkinPalette::skin();
    m_pName = plainLabel(QStringLiteral("任务名称"), "id1040", this);
    m_pSchedule = plainLabel(QStringLiteral("到期时间"), "id1055", this);
    m_pLate = plainLabel(QString(), "lateNote", this);
    useApplicationPalette(m_pLate, skin.m_clrWarning);
    m_pLate->hide();
    m_pSoundNote = plainLabel(QString(), "soundNote", this);
    useApplicationPalette(m_pSoundNote, skin.m_clrWarning);
    m_pSoundNote->hide();
    m_pContent = new QTextEdit(this);
    m_pContent->setObjectName(QStringLiteral("id1022"));
    m_pContent->setReadOnly(true);
    m_pContent->setAcceptRichText(false);
    m_pContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The reminder text stands out in magenta, read-only or not.
    useApplicationPalette(m_pContent, skin.m_clrEdit);
    m_pCountdown = plainLabel(QStringLiteral("-"), "id1039", this);
    useApplicationPalette(m_pCountdown, skin.m_clrWarning);

    m_pFinish = new QPushButton(QStringLiteral("完成"), this);
    m_pFinish->setObjectName(QStringLiteral("id1035"));
    m_pMute = new QPushButton(kMuteText, this);
    m_pMute->setObjectName(QStringLiteral("id1036"));
    m_pEndRepeat = new QCheckBox(QStringLiteral("结束循环"), this);
    m_pEndRepeat->setObjectName(QStringLiteral("id1037"));
    m_pDelay = new QPushButton(QStringLiteral("延时"), this);
    m_pDelay->setObjectName(QStringLiteral("id1034"));
    m_pDelay->hide();
    m_pSnooze = new QComboBox(this);
    m_pSnooze->setObjectName(QStringLiteral("id1038"));
    m_pSnooze->hide();
    m_pPanelArea = new QGroupBox(this);
    m_pPanelArea->setObjectName(QStringLiteral("id1056"));

    connect(m_pFinish, &QPushButton::clicked, this, &CShowWarmDlg::OnFinish);
    connect(m_pMute, &QPushButton::clicked, this, &CShowWarmDlg::OnMute);
    connect(m_pDelay, &QPushButton::clicked, this, &CShowWarmDlg::OnDelay);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pFinish);
    buttons->addWidget(m_pMute);
    auto* repeat = new QHBoxLayout;
    repeat->addWidget(m_pEndRepeat);
    repeat->addWidget(m_pDelay);
    repeat->addWidget(m_pSnooze, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(m_pName);
    left->addWidget(m_pSchedule);
    left->addWidget(m_pLate);
    left->addWidget(m_pSoundNote);
    left->addWidget(m_pContent, 1);
    left->addWidget(m_pCountdown);
    left->addLayout(buttons);
    left->addLayout(repeat);

    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left, 1);
    columns->addWidget(m_pPanelArea, 1);

    // The skin's label colour where the skin's style sheet gives it.
    const QColor label = skin.m_clrLabel;
    for (QWidget* control :
         std::array<QWidget*, 4>{m_pName, m_pSchedule, m_pEndRepeat, m_pPanelArea}) {
        useApplicationPalette(control, label);
    }
    for (QWidget* control : std::array<QWidget*, 4>{m_pFinish, m_pMute, m_pDelay, m_pSnooze}) {
        useApplicationPalette(control);
    }
}

bool CShowWarmDlg::OnInitDialog() {
    const std::lock_guard lock(m_manager.listMutex());
    const CBaseClock* task = m_manager.FindById(m_nID);
    if (task == nullptr) {
        return false;
    }
    if (task->warmSec() != -1) {
        playTaskSound(*task);
    }
    if (const auto* powerOff = dynamic_cast<const CClockPowerOff*>(task)) {
        m_pFinish->setText(QStringLiteral("取消"));
        m_nPowerOffType = powerOff->powerOffType();
        m_powerOffTimer.start();
    } else {
        m_pCountdown->hide();
        if (task->warmSec() > 0) {
            m_ringTimer.start();
        }
    }

    for (const SnoozeChoice& choice : kSnoozeChoices) {
        m_pSnooze->addItem(QString::fromUtf16(choice.text), choice.minutes);
    }
    m_pSnooze->setCurrentIndex(0);
    m_pDelay->setVisible(isOneTime(*task));
    m_pSnooze->setVisible(isOneTime(*task));
    m_pEndRepeat->setVisible(!isOneTime(*task));

    const QString kind = task->KindName();
    m_pName->setText(kind + u' ' + task->name());
    m_pSchedule->setText(TaskCodes::roundTypeName(task->roundType()) + task->GetDescription());
    if (const auto* alarm = dynamic_cast<const CClockAlarm*>(task)) {
        m_pContent->setPlainText(alarm->content());
    }
    setWindowTitle(kind + QStringLiteral("提示窗口"));
    if (task->lateSeconds() > 0) {
        m_pLate->setText(SpanText::late(task->lateSeconds()));
        m_pLate->show();
    }

    queueWebPanel(this);
    postNotification(*task);
    return true;
}

QString CShowWarmDlg::lateText() const {
    return m_pLate->isHidden() ? QString() : m_pLate->text();
}

QString CShowWarmDlg::soundNote() const {
    return m_pSoundNote->isHidden() ? QString() : m_pSoundNote->text();
}

void CShowWarmDlg::postNotification(const CBaseClock& task) {
    m_notification.post(
        alertnotice::contentFor(task, task.KindName(), m_pFinish->text(), !m_pDelay->isHidden()));
}

void CShowWarmDlg::OnNotificationAction(const QString& key) {
    // Exactly what the window's buttons do.
    if (key == alertnotice::kFinishAction && m_pFinish->isEnabled()) {
        m_pFinish->click();
    } else if (key == alertnotice::kDelayAction && !m_pDelay->isHidden()) {
        m_pDelay->click();
    }
}

void CShowWarmDlg::queueWebPanel(CShowWarmDlg* window) {
    struct Queue {
        QTimer timer;
        QList<QPointer<CShowWarmDlg>> windows;
    };
    static Queue* queue = [] {
        auto* q = new Queue;  // lives as long as the program
        q->timer.setSingleShot(true);
        q->timer.setInterval(kPanelDelayMs);
        QObject::connect(&q->timer, &QTimer::timeout, [q] {
            for (const QPointer<CShowWarmDlg>& waiting : std::exchange(q->windows, {})) {
                if (!waiting.isNull()) {
                    waiting->startWebPanel();
                }
            }
        });
        return q;
    }();
    queue->windows.append(window);
    queue->timer.start();
}

void CShowWarmDlg::startWebPanel() {
    m_pPanel =
        new velmora::web::CADShowHDlg(QString::fromLatin1(velmora::platform::kAlarmProgram), this);
    m_pPanel->setObjectName(QStringLiteral("CADShowHDlg"));
    useApplicationPalette(m_pPanel);
    m_pPanel->m_strURL =
        velmora::web::ServerAddresses(QString::fromLatin1(velmora::platform::kAlarmProgram))
            .url(velmora::web::pages::kClockAlert);
    m_pPanel->Create(this);
    // Kept over the group box, 2 pixels inside it, whenever the layout moves it.
    m_pPanelArea->installEventFilter(this);
    m_pPanel->setGeometry(
        m_pPanelArea->geometry().adjusted(kPanelInset, kPanelInset, -kPanelInset, -kPanelInset));
    m_pPanel->raise();
    m_pPanel->show();
}

void CShowWarmDlg::paintEvent(QPaintEvent* event) {
    ClxDialog::paintEvent(event);
    if (m_bPainted) {
        return;
    }
    m_bPainted = true;
    // Showing a window posts each of its controls a request to be painted
    // once shown. This first paint of the new window, which goes on to the
    // controls, covers them all: the requests still queued would only paint
    // the whole window again. A control that asks again while painting now
    // posts anew.
    QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
    for (QWidget* control : findChildren<QWidget*>()) {
        QCoreApplication::removePostedEvents(control, QEvent::UpdateLater);
    }
}

bool CShowWarmDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pPanelArea && m_pPanel != nullptr &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        m_pPanel->setGeometry(m_pPanelArea->geometry().adjusted(kPanelInset, kPanelInset,
                                                                -kPanelInset, -kPanelInset));
    }
    return ClxDialog::eventFilter(watched, event);
}

void CShowWarmDlg::playTaskSound(const CBaseClock& task) {
    // Returns at once: the file is opened and decoded off this thread.
    m_sound.Play(task.warmVoice(), true, true);
}

void CShowWarmDlg::OnSoundStarted() {
    if (m_sound.fellBack()) {
        m_pSoundNote->setText(tr("提示音文件无法播放，已改用默认提示音"));
        m_pSoundNote->show();
    }
}

const QTimer& CShowWarmDlg::timer(int nIDEvent) const {
    return nIDEvent == kPowerOffTimer ? m_powerOffTimer : m_ringTimer;
}

void CShowWarmDlg::OnTimer(int nIDEvent) {
    if (nIDEvent == kRingTimer) {
        OnRingTick();
    } else if (nIDEvent == kPowerOffTimer) {
        OnPowerOffTick();
    }
}

void CShowWarmDlg::OnRingTick() {
    int warmSec = 0;
    {
        const std::lock_guard lock(m_manager.listMutex());
        const CBaseClock* task = m_manager.FindById(m_nID);
        if (task == nullptr) {
            m_bEnded = true;
            close();
            return;
        }
        warmSec = task->warmSec();
    }
    if (m_nRingTicks < warmSec) {
        ++m_nRingTicks;
    } else {
        m_ringTimer.stop();
        m_sound.Stop();
    }
}

void CShowWarmDlg::OnPowerOffTick() {
    if (m_bPoweringOff) {
        return;
    }
    if (m_nCountdown < 1) {
        powerOffNow();
        return;
    }
    m_pCountdown->setText(QStringLiteral("计算机将在%1秒后%2")
                              .arg(m_nCountdown)
                              .arg(TaskCodes::powerOffTypeName(m_nPowerOffType)));
    --m_nCountdown;
}

void CShowWarmDlg::powerOffNow() {
    m_powerOffTimer.stop();
    m_bPoweringOff = true;
    m_pFinish->setEnabled(false);  // too late to cancel
    {
        // Completed first, so a one-time task is not listed as missed after
        // the restart.
        const std::lock_guard lock(m_manager.listMutex());
        const CBaseClock* task = m_manager.FindById(m_nID);
        if (task != nullptr && isOneTime(*task)) {
            m_manager.CompleteById(m_nID);
        }
    }
    QTimer::singleShot(kPowerOffDelayMs, this, [this] {
        m_actions.PowerOff(m_nPowerOffType);
        m_bPoweringOff = false;
        m_bEnded = true;
        close();
    });
}

void CShowWarmDlg::OnMute() {
    if (m_pMute->text() == kPlayText) {
        {
            const std::lock_guard lock(m_manager.listMutex());
            if (const CBaseClock* task = m_manager.FindById(m_nID)) {
                playTaskSound(*task);
            }
        }
        m_pMute->setText(kMuteText);
    } else {
        m_sound.Stop();
        m_pMute->setText(kPlayText);
    }
}

void CShowWarmDlg::OnDelay() {
    const int minutes = m_pSnooze->currentData().toInt();
    if (!m_manager.DelayById(m_nID, minutes)) {
        // A box takes the skin's colours from its owner's style sheet, which
        // this window's controls do without (AlertColours): a hidden stand-in
        // carrying it owns the box, modal to this window all the same.
        const QPointer<QWidget> owner = new QWidget(this);
        velmora::controls::applySkinColours(owner);
        velmora::web::MessageBox::inform(owner, QStringLiteral("任务不存在或已删除，无法延时！"),
                                         QStringLiteral("提示"), true);
        delete owner.data();
    }
    m_bEnded = true;
    close();
}

void CShowWarmDlg::reject() {
    // Esc is taken by DeliberateKeys: it finishes only when meant.
}

void CShowWarmDlg::OnFinish() {
    if (m_bPoweringOff) {
        return;
    }
    completeIfDone();
    m_bEnded = true;
    close();
}

void CShowWarmDlg::completeIfDone() {
    const std::lock_guard lock(m_manager.listMutex());
    const CBaseClock* task = m_manager.FindById(m_nID);
    if (task != nullptr && (m_pEndRepeat->isChecked() || isOneTime(*task))) {
        m_manager.CompleteById(m_nID);
    }
}

void CShowWarmDlg::leaveUndone() {
    std::vector<CClockManager::SkippedDue> undone;
    {
        const std::lock_guard lock(m_manager.listMutex());
        const CBaseClock* task = m_manager.FindById(m_nID);
        // A one-time task postponed or changed meanwhile rings again by itself.
        if (task != nullptr && task->hasFallenDue() &&
            !(isOneTime(*task) && nextDueOf(*task, m_manager.clock().wallNow()))) {
            const WallTime fellDue = task->lastFire();
            undone.push_back({m_nID, fellDue, fellDue.addSecs(task->leadSeconds()), false});
        }
    }
    if (!undone.empty()) {
        m_manager.ListMissed(undone);
    }
}

void CShowWarmDlg::OnCaptionButtonClicked(int nIndex) {
    // A click that was meant for what was there before the window appeared
    // does not close it.
    if (nIndex == kButtonClose && m_pKeys->isShownLongEnough()) {
        // Posted, so the close runs after the mouse handling has finished.
        QMetaObject::invokeMethod(this, &CShowWarmDlg::OnFinish, Qt::QueuedConnection);
    }
}

void CShowWarmDlg::closeEvent(QCloseEvent* event) {
    if (m_bPoweringOff) {
        event->ignore();
        return;
    }
    if (!m_bEnded && event->spontaneous()) {
        // The window manager's close (Alt+F4, a task bar's menu) is the close
        // control once the user has been at the window for the arming time.
        if (!m_pKeys->isArmed()) {
            event->ignore();
            return;
        }
        completeIfDone();
    } else if (!m_bEnded) {
        leaveUndone();
    }
    m_powerOffTimer.stop();
    m_ringTimer.stop();
    m_sound.Stop();
    m_notification.withdraw();
    event->accept();
}

void CShowWarmDlg::setUpDeliberateActs() {
    // Announced (notification, urgency, screen readers), never focused by itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Enter presses no default button at once: the keys act on release.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    // The first focus once the user switches here closes nothing ("静音"
    // only mutes); a button takes it at less cost than the reminder text.
    // The window is not shown yet: this names its focus widget, it activates
    // nothing.
    m_pMute->setFocus();
    m_pKeys = new DeliberateKeys(*this);
    connect(m_pKeys, &DeliberateKeys::escapeReleased, this, &CShowWarmDlg::OnFinish);
}
