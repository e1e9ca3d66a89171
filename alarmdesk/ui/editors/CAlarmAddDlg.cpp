/*
 * Builds the alarm form and carries values between its widgets and a task. The constructor creates
 * the widgets, lays them out row by row, and runs OnInitDialog only once they all exist.
 * LoadKindFields copies a stored task into the widgets and FillKindFields copies the widgets into
 * a TaskRequest, so a field added to one belongs in the other too. The wake option also depends on
 * setWakeScheduler, which comes after construction.
 */
#include "alarmdesk/ui/editors/CAlarmAddDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <limits>

#include "alarmdesk/engine/CClockAlarm.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/engine/WakeScheduler.h"
#include "alarmdesk/ui/editors/SoundChoice.h"
#include "shared/controls/SkinFonts.h"

namespace {
// The client area: 312 x 245 dialog units of the classic 9-point font.
constexpr QSize kAlarmEditorSize(468, 368);
// An index into ringLengths(), counted from 0: entry 3 holds 60 seconds. Reordering or inserting
// entries there means changing this number too.
constexpr int kDefaultRing = 3;  // "一分钟"
}  // namespace

// The seconds travel as item data, and LoadKindFields finds an entry by them, so each value may
// appear only once. -1 and 0 are markers, not durations.
QList<std::pair<QString, int>> CAlarmAddDlg::ringLengths() {
    return {
        {QStringLiteral("不响铃(仅窗口)"), -1}, {QStringLiteral("一直响"), 0},
        {QStringLiteral("30秒"), 30},           {QStringLiteral("一分钟"), 60},
        {QStringLiteral("五分钟"), 300},        {QStringLiteral("十分钟"), 600},
        {QStringLiteral("十五分钟"), 900},
    };
}

CAlarmAddDlg::CAlarmAddDlg(Mode mode, int taskId, CClockManager& manager, QWidget* parent)
    : CTaskEditorDlg({TaskCodes::kAlarm, QStringLiteral("添加闹钟任务"),
                      QStringLiteral("修改闹钟任务"), QStringLiteral("还原闹钟任务"), 11025},
                     mode, taskId, manager, parent) {
    setObjectName(QStringLiteral("CAlarmAddDlg"));
    setFont(velmora::controls::cjkSerifFont(12));

    m_pTitle = new QComboBox(this);
    m_pTitle->setObjectName(QStringLiteral("id1081"));
    m_pTitle->setEditable(true);
    // Otherwise Enter in the edit field would add the typed title to the presets.
    m_pTitle->setInsertPolicy(QComboBox::NoInsert);
    m_pTitle->addItems({QStringLiteral("该休息啦"), QStringLiteral("该睡觉啦"),
                        QStringLiteral("该下班啦"), QStringLiteral("该上班啦")});
    // Adding items to an empty combo box selects the first one; -1 clears that, so a new alarm
    // does not start with a preset as its title.
    m_pTitle->setCurrentIndex(-1);
    // Titles of any length are kept whole.
    m_pTitle->lineEdit()->setMaxLength(std::numeric_limits<int>::max());

    createSoundChoice();
    m_pRing = new QComboBox(this);
    m_pRing->setObjectName(QStringLiteral("id1059"));
    for (const auto& [text, seconds] : ringLengths()) {
        m_pRing->addItem(text, seconds);
    }
    m_pRing->setCurrentIndex(kDefaultRing);

    m_pContent = new QPlainTextEdit(this);
    m_pContent->setObjectName(QStringLiteral("id1022"));
    m_pContent->setTabChangesFocus(true);

    addRow(QStringLiteral("任务标题："), m_pTitle);
    addRow(QStringLiteral("循环类型："), recurrenceRow());
    addRow(QStringLiteral("到期日期："), dateRow());
    addRow(QStringLiteral("到期时间："), timeRow());
    addRow(QStringLiteral("提示声音："), soundRow());
    auto* ring = new QHBoxLayout;
    ring->addWidget(m_pRing);
    addRow(QStringLiteral("响铃时长:"), ring);
    m_pWake = new QCheckBox(QStringLiteral("到时唤醒电脑"), this);
    m_pWake->setObjectName(QStringLiteral("wakeComputer"));
    m_pWakeProblem = new QLabel(this);
    m_pWakeProblem->setObjectName(QStringLiteral("wakeProblem"));
    m_pWakeProblem->setWordWrap(true);
    // Stays hidden until setWakeScheduler brings a problem to show.
    m_pWakeProblem->hide();
    ring->addSpacing(12);
    ring->addWidget(m_pWake);
    ring->addStretch(1);
    addRow(QString(), m_pWakeProblem);
    auto* content = new QHBoxLayout;
    content->addWidget(m_pContent);
    addRow(QStringLiteral("任务内容："), content, Qt::AlignTop);
    // The content row was added last, so it is row rowCount() - 1; it takes the spare height when
    // the dialog grows.
    form()->setRowStretch(form()->rowCount() - 1, 1);
    finishLayout();
    resize(kAlarmEditorSize.grownBy(contentsMargins()));

    // Called here and not in the base constructor, where virtual calls would not yet reach this
    // class's overrides.
    OnInitDialog();
    m_pTitle->setFocus();
}

CAlarmAddDlg::~CAlarmAddDlg() = default;

QString CAlarmAddDlg::titleText() const {
    return m_pTitle->currentText();
}

QWidget* CAlarmAddDlg::titleControl() const {
    return m_pTitle;
}

std::unique_ptr<CBaseClock> CAlarmAddDlg::makeTask() const {
    return std::make_unique<CClockAlarm>(manager().clock(), nullptr);
}

// Only a new alarm takes the scheduler's default; in the other modes the check box keeps its
// state, so a stored choice is not overwritten. The problem text is shown in every mode, and an
// empty one hides the label.
void CAlarmAddDlg::setWakeScheduler(const WakeScheduler& wake) {
    if (editMode() == Mode::Add) {
        m_pWake->setChecked(wake.wakesNewAlarms());
    }
    const QString problem = wake.problem();
    m_pWakeProblem->setText(problem);
    m_pWakeProblem->setVisible(!problem.isEmpty());
}

// The wake choice is not read from the task itself: the store keeps a collection of waking task
// IDs, and the box is checked when this ID is in it.
void CAlarmAddDlg::LoadKindFields(const CBaseClock& task) {
    m_pWake->setChecked(manager().store().ReadWakingTasks().contains(task.id()));
    // findData gives -1 for a length that is not in the list, 45 seconds for example; the box then
    // keeps its current entry.
    const int ring = m_pRing->findData(task.warmSec());
    if (ring >= 0) {
        m_pRing->setCurrentIndex(ring);
    }
    m_pTitle->setEditText(task.name());
    if (const auto* alarm = dynamic_cast<const CClockAlarm*>(&task)) {
        m_pContent->setPlainText(alarm->content());
    }
    sound()->LoadSound(task.warmVoice());
}

void CAlarmAddDlg::FillKindFields(TaskRequest& request) const {
    request.content = m_pContent->toPlainText();
    request.sound = sound()->selectedSound();
    // The item data, not the index: with the default entry 3 this stores 60.
    request.ringSeconds = m_pRing->currentData().toInt();
    request.wakesComputer = m_pWake->isChecked();
}
