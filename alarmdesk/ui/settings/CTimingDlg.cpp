/*
 * Runs the time sync dialog: manual syncs report to the log, automatic ones to the state line and
 * the stored schedule. Both kinds go through StartSync() and come back through onSyncFinished(),
 * with m_bSyncing letting one run at a time and m_bAutoPending remembering an automatic request
 * made meanwhile. The minute timer does not measure the interval itself; it only asks whether
 * m_dtNextSync has come. RecordAutoSync() moves that time on after an automatic sync, while a
 * manual one leaves the schedule alone.
 */
#include "alarmdesk/ui/settings/CTimingDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "alarmdesk/engine/SystemClock.h"
#include "alarmdesk/timesync/SyncSchedule.h"
#include "alarmdesk/ui/main/ProgramIcon.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/ControlId.h"
#include "shared/controls/PlainLabel.h"
#include "shared/web/MessageBox.h"

using velmora::timesync::SyncOutcome;
using Status = SyncOutcome::Status;
namespace timesync = velmora::timesync;

using velmora::controls::plainLabel;

using velmora::controls::withControlId;

namespace {

const QString kOffText = QStringLiteral("已关闭自动校时，建议开启。");

}  // namespace

// m_clock and m_settings are initialised from m_options, which therefore has to stay declared
// before them in the class. A clock passed in is held by reference and must outlive the dialog.
CTimingDlg::CTimingDlg(Options options, QWidget* parent)
    : ClxDialog(parent),
      m_options(std::move(options)),
      m_clock(m_options.clock ? *m_options.clock : SystemClock::instance()),
      m_settings(m_options.settingsFile) {
    if (!m_options.setter) {
        m_options.setter = std::make_shared<timesync::SystemClockSetter>();
    }
    setObjectName(QStringLiteral("CTimingDlg"));
    setWindowTitle(QStringLiteral("Velmora闹钟 － 网络校时工具"));
    setWindowIcon(alarmProgramIcon());

    using velmora::controls::CButtonEx;
    m_syncButton = withControlId(new CButtonEx(QStringLiteral("手动校时"), this), 1);
    m_syncButton->setDefault(true);
    m_log = withControlId(new QPlainTextEdit(this), 1006);
    m_log->setReadOnly(true);
    m_log->setFocusPolicy(Qt::NoFocus);
    auto* group = new QGroupBox(QStringLiteral("自动校准"), this);
    m_autoCheck = withControlId(new QCheckBox(QStringLiteral("自动校准时间"), group), 1069);
    m_intervalEdit = withControlId(new QLineEdit(group), 1076);
    m_intervalEdit->setEnabled(false);
    m_intervalEdit->setFixedWidth(48);
    m_saveButton = withControlId(new CButtonEx(QStringLiteral("保存"), group), 1053);
    m_state = withControlId(plainLabel(QString(), group), 1077);
    m_state->setWordWrap(true);
    // Room for three lines, as RecordAutoSync() can put the schedule, a sync failure and a storage
    // failure below one another.
    m_state->setMinimumHeight(m_state->fontMetrics().lineSpacing() * 3);
    m_state->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* every = new QHBoxLayout;
    every->addWidget(m_autoCheck);
    every->addStretch(1);
    every->addWidget(plainLabel(QStringLiteral("每隔"), group));
    every->addWidget(m_intervalEdit);
    every->addWidget(plainLabel(QStringLiteral("小时"), group));
    every->addWidget(m_saveButton);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(every);
    groupLayout->addWidget(m_state);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_syncButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, captionHeight() + 10, 12, 12);
    layout->addWidget(m_log, 1);
    layout->addLayout(buttons);
    layout->addWidget(group);
    resize(400, 340);

    connect(m_syncButton, &QPushButton::clicked, this, [this] { StartSync(false); });
    connect(m_autoCheck, &QCheckBox::toggled, this, &CTimingDlg::OnAutoCheck);
    connect(m_saveButton, &QPushButton::clicked, this, &CTimingDlg::OnSave);
    m_autoSyncTimer.setInterval(kAutoSyncPeriodMs);
    connect(&m_autoSyncTimer, &QTimer::timeout, this, &CTimingDlg::OnAutoSyncTimer);
    // The outcome does not say who asked for the sync. m_bRunningAuto does, and it still belongs
    // to this sync because no other can start before onSyncFinished() clears m_bSyncing.
    connect(&m_sync, &timesync::TimeSync::finished, this,
            [this](const SyncOutcome& outcome) { onSyncFinished(m_bRunningAuto, outcome); });

    OnInitDialog();
}

CTimingDlg::~CTimingDlg() = default;

void CTimingDlg::OnInitDialog() {
    m_saveButton->setEnabled(false);
    setState(kOffText);
    m_nInterval = m_settings.interval();
    if (m_settings.autoCheck()) {
        {
            // Checked without the handler: nothing is stored at start-up.
            const QSignalBlocker blocker(m_autoCheck);
            m_autoCheck->setChecked(true);
        }
        m_intervalEdit->setEnabled(true);
        m_saveButton->setEnabled(true);
        // An unreadable or missing LAST_TIME leaves the next sync unknown:
        // due now.
        m_dtNextSync = timesync::nextSyncAfter(m_settings.lastTimeText(), m_nInterval);
        if (timesync::dueAtStart(m_dtNextSync, m_clock.now())) {
            StartSync(true);
        } else {
            setState(timesync::scheduledText(m_nInterval, m_dtNextSync));
        }
        m_autoSyncTimer.start();
    }
    // Filled in with the automatic sync off as well, so that ticking the box offers the stored
    // interval.
    m_intervalEdit->setText(QString::number(m_nInterval));
}

// Only starts the sync; what came of it arrives in onSyncFinished(). The pending mark is a single
// flag, so several automatic requests during one run lead to one further sync.
void CTimingDlg::StartSync(bool bAuto) {
    if (m_bSyncing) {
        // One at a time; a manual sync cannot be asked for now (its button
        // is disabled), a scheduled one follows the running sync.
        m_bAutoPending = m_bAutoPending || bAuto;
        return;
    }
    // Replaces the lines of the previous manual sync. An automatic sync leaves the log as it is.
    if (!bAuto) {
        m_log->setPlainText(QStringLiteral("正在连接服务器..."));
    }
    m_bSyncing = true;
    m_bRunningAuto = bAuto;
    m_syncButton->setEnabled(false);
    timesync::TimeSync::Options options;
    options.server = m_settings.server();
    options.timeout = m_options.timeout;
    options.setter = m_options.setter;
    m_sync.start(std::move(options));
}

// The running mark has to go first: with it still set, the StartSync(true) at the end would merely
// mark itself as pending again.
void CTimingDlg::onSyncFinished(bool bAuto, const SyncOutcome& outcome) {
    m_bSyncing = false;
    m_syncButton->setEnabled(true);
    if (!bAuto) {
        switch (outcome.status) {
            case Status::Synced:
                appendLog(QStringLiteral("更新前时间:") + timesync::timeText(outcome.before));
                appendLog(QStringLiteral("更新后时间:") + timesync::timeText(outcome.after));
                break;
            case Status::ClockRefused:
                appendLog(QStringLiteral("更新前时间:") + timesync::timeText(outcome.before));
                appendLog(QStringLiteral("校时失败，时间未更改：") + outcome.reason);
                break;
            case Status::CannotSend:
                appendLog(QStringLiteral("无法连接时间服务器"));
                appendLog(outcome.reason);
                break;
            case Status::TimedOut:
                appendLog(QStringLiteral("连接超时"));
                break;
            case Status::BadReply:
                appendLog(outcome.reason);
                break;
        }
    } else {
        RecordAutoSync(outcome);
    }
    // Sent before a pending sync starts, so a receiver connected directly finds isSyncing() false.
    emit syncFinished(bAuto, outcome.ok());
    if (m_bAutoPending) {
        // Cleared before the start; left set, it would make every finished sync start another,
        // without end.
        m_bAutoPending = false;
        StartSync(true);
    }
}

// A failed sync moves the schedule on as well, so the next automatic try comes a full interval
// later and not at the next minute tick.
void CTimingDlg::RecordAutoSync(const SyncOutcome& outcome) {
    // Read once, after the sync, so that the stored time and the next sync share one base: 10:00
    // with an interval of 3 hours gives 13:00.
    const QDateTime now = m_clock.now();
    const velmora::platform::WriteResult stored = m_settings.setLastTime(now);
    m_dtNextSync = timesync::addHours(now, m_nInterval);
    QString state = timesync::scheduledText(m_nInterval, m_dtNextSync);
    if (!outcome.ok()) {
        state += QStringLiteral("\n上次校时失败：") + outcome.reason;
    }
    // Not a box: an automatic sync happens while nobody looks. Unstored, the
    // next start syncs again.
    if (!stored) {
        const QString failure = QStringLiteral("校时时间保存失败：") + stored.detail();
        state += u'\n' + failure;
        appendLog(failure);
    }
    setState(state);
}

// While a sync is running, a due schedule only sets the pending mark in StartSync().
void CTimingDlg::OnAutoSyncTimer() {
    if (timesync::dueAtCheck(m_dtNextSync, m_clock.now(), m_nInterval)) {
        StartSync(true);
    }
}

// The two directions differ: unticking is stored and takes effect at once, while ticking only
// opens the interval field and the button, and no timer runs until OnSave().
void CTimingDlg::OnAutoCheck(bool checked) {
    m_intervalEdit->setEnabled(checked);
    m_saveButton->setEnabled(checked);
    if (checked) {
        return;  // stored by "保存"
    }
    if (const velmora::platform::WriteResult saved = m_settings.setAutoCheck(false); !saved) {
        velmora::web::MessageBox::inform(
            this, QStringLiteral("设置保存失败，下次启动时仍会自动校时：\n") + saved.detail());
    }
    // Done even when storing failed: the automatic sync then stays off for this run, and the
    // message has told the user about the next start.
    m_autoSyncTimer.stop();
    m_bAutoPending = false;
    setState(kOffText);
}

// Syncs at once whatever the schedule says; RecordAutoSync() then counts the new interval from the
// end of that sync.
void CTimingDlg::OnSave() {
    const QString text = m_intervalEdit->text();
    const velmora::platform::WriteResult saved = m_settings.setAutoCheck(true);
    // Both values are written before either result is looked at. If both fail, the message gives
    // the detail of the first.
    const velmora::platform::WriteResult intervalSaved = m_settings.setIntervalText(text);
    if (!saved || !intervalSaved) {
        velmora::web::MessageBox::inform(
            this, QStringLiteral("设置保存失败：\n") + (saved ? intervalSaved : saved).detail());
        return;
    }
    // Taken over only after both writes succeeded, and before StartSync(), because
    // RecordAutoSync() works out the next sync from it.
    m_nInterval = timesync::TimeSyncSettings::intervalOf(text);
    // Stopping and starting again gives the new schedule a full minute before its first check.
    m_autoSyncTimer.stop();
    StartSync(true);
    setState(QStringLiteral("正在更新时间..."));
    m_autoSyncTimer.start();
}

void CTimingDlg::appendLog(const QString& line) {
    m_log->appendPlainText(line);
}

void CTimingDlg::setState(const QString& text) {
    m_state->setText(text);
}

void CTimingDlg::closeEvent(QCloseEvent* event) {
    // An ignored close event leaves the window on screen, so it has to be hidden by hand.
    event->ignore();
    hide();
}
