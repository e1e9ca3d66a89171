/*
 * Builds the form for a task that shuts down, restarts or logs off, and carries its choices
 * between widgets and task. Two independent radio groups hold the warning and the action; the
 * warning also decides whether the sound choice is visible. OnAddMode sets the starting choices,
 * LoadKindFields those of a stored task, and both go through setWarning and checkAction so that
 * the widgets agree.
 */
#include "alarmdesk/ui/editors/CPowerOffAddDlg.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/CClockPowerOff.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ui/editors/SoundChoice.h"
#include "shared/controls/SkinFonts.h"

namespace {
// The client area: 316 x 219 dialog units of the classic 8-point font.
constexpr QSize kPowerOffEditorSize(474, 356);
}  // namespace

CPowerOffAddDlg::CPowerOffAddDlg(Mode mode, int taskId, CClockManager& manager, QWidget* parent)
    : CTaskEditorDlg({TaskCodes::kPowerOff, QStringLiteral("添加关机任务"),
                      QStringLiteral("修改关机任务"), QStringLiteral("还原关机任务"), 11027},
                     mode, taskId, manager, parent) {
    setObjectName(QStringLiteral("CPowerOffAddDlg"));
    setFont(velmora::controls::cjkSansFont(12));

    m_pTitle = createTitleEdit();
    createSoundChoice();

    m_pWarn = makeRadio(QStringLiteral("提前一分钟提醒我"), 1045, this);
    m_pNoWarn = makeRadio(QStringLiteral("不用提醒我,直接执行"), 1046, this);
    // All five radios have the dialog as parent and would exclude one another by default; a group
    // for each question keeps a click on an action from clearing the warning choice.
    auto* warnGroup = new QButtonGroup(this);
    warnGroup->addButton(m_pWarn);
    warnGroup->addButton(m_pNoWarn);
    // clicked comes from the user, not from setChecked(), so code that checks a radio must call
    // setWarning itself.
    connect(m_pWarn, &QRadioButton::clicked, this, [this] { setWarning(true); });
    connect(m_pNoWarn, &QRadioButton::clicked, this, [this] { setWarning(false); });

    m_pActions = new QButtonGroup(this);
    const QStringList actions = {QStringLiteral("关机"), QStringLiteral("重启"),
                                 QStringLiteral("注销")};
    for (int i = 0; i < actions.size(); ++i) {
        // The list's order is tied to the codes: the second action gets object number 1042 and
        // button ID kShutDown + 1. Reordering the texts would make a radio store another action.
        m_pActions->addButton(makeRadio(actions.at(i), 1041 + i, this), TaskCodes::kShutDown + i);
    }

    addRow(QStringLiteral("任务标题："), m_pTitle);
    addRow(QStringLiteral("循环类型："), recurrenceRow());
    addRow(QStringLiteral("到期日期："), dateRow());
    addRow(QStringLiteral("到期时间："), timeRow());
    addRow(QStringLiteral("提示声音："), soundRow());
    // The stretch goes to the empty row after the last, which keeps the fields together at the
    // top.
    form()->setRowStretch(form()->rowCount(), 1);

    auto* warning = new QHBoxLayout;
    warning->addWidget(m_pWarn);
    warning->addWidget(m_pNoWarn);
    warning->addStretch(1);
    auto* action = new QHBoxLayout;
    for (QAbstractButton* radio : m_pActions->buttons()) {
        action->addWidget(radio);
    }
    action->addStretch(1);
    auto* choices = new QVBoxLayout;
    choices->addLayout(warning);
    choices->addLayout(action);
    finishLayout(choices);
    resize(kPowerOffEditorSize.grownBy(contentsMargins()));

    // Last, because filling the fields needs the radios and the sound choice to exist.
    OnInitDialog();
}

CPowerOffAddDlg::~CPowerOffAddDlg() = default;

QString CPowerOffAddDlg::titleText() const {
    return m_pTitle->text();
}

QWidget* CPowerOffAddDlg::titleControl() const {
    return m_pTitle;
}

std::unique_ptr<CBaseClock> CPowerOffAddDlg::makeTask() const {
    return std::make_unique<CClockPowerOff>(manager().clock(), nullptr);
}

void CPowerOffAddDlg::OnAddMode() {
    checkAction(TaskCodes::kShutDown);
    m_pWarn->setChecked(true);
    setWarning(true);
}

// The stored lead time is reduced to yes or no here: any value but 0 selects the warning. The
// title and sound are loaded for any task, the warning and action only for a CClockPowerOff.
void CPowerOffAddDlg::LoadKindFields(const CBaseClock& task) {
    m_pTitle->setText(task.name());
    if (const auto* powerOff = dynamic_cast<const CClockPowerOff*>(&task)) {
        const bool warn = powerOff->bringForward() != 0;
        (warn ? m_pWarn : m_pNoWarn)->setChecked(true);
        setWarning(warn);
        checkAction(powerOff->powerOffType());
    }
    sound()->LoadSound(task.warmVoice());
}

// The sound is stored even when the choice is hidden because no warning is wanted. checkedId() is
// -1 when no action is checked, and max() turns that into 0.
void CPowerOffAddDlg::FillKindFields(TaskRequest& request) const {
    request.sound = sound()->selectedSound();
    request.warnFirst = m_pWarn->isChecked();
    // With no action chosen the row keeps the one it had.
    request.powerOffType = std::max(m_pActions->checkedId(), 0);
}

// Changes visibility only; the selected sound is kept and shows again when the warning is turned
// back on.
void CPowerOffAddDlg::setWarning(bool warn) {
    sound()->setVisible(warn);
}

// Checks the radio of `powerOffType`; any other value leaves all three
// unchecked.
void CPowerOffAddDlg::checkAction(int powerOffType) {
    // An exclusive group does not let its checked radio be unchecked. With restart checked and an
    // unknown code coming in, restart would stay checked, so exclusivity is off during the loop.
    m_pActions->setExclusive(false);
    for (QAbstractButton* radio : m_pActions->buttons()) {
        radio->setChecked(m_pActions->id(radio) == powerOffType);
    }
    // Back on before the user can click, or several actions could be checked at once.
    m_pActions->setExclusive(true);
}
