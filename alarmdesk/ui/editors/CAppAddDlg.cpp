/*
 * Builds the form for a task that opens a file and carries its title and path between widgets and
 * task. The constructor makes the widgets first, then the rows, and runs OnInitDialog last, when
 * there is something to fill. The path can be typed or picked with the browse button, and both
 * ways end in the same edit field, which FillKindFields reads.
 */
#include "alarmdesk/ui/editors/CAppAddDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <limits>

#include "alarmdesk/engine/CClockApp.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/SkinFonts.h"

namespace {
// The client area: 316 x 180 dialog units of the classic 9-point font.
constexpr QSize kProgramEditorSize(474, 270);
}  // namespace

CAppAddDlg::CAppAddDlg(Mode mode, int taskId, CClockManager& manager, QWidget* parent)
    : CTaskEditorDlg(
          {TaskCodes::kProgram, QStringLiteral("添加执行程序任务"),
           QStringLiteral("修改执行程序任务"), QStringLiteral("还原执行程序任务"), 11026},
          mode, taskId, manager, parent) {
    setObjectName(QStringLiteral("CAppAddDlg"));
    setFont(velmora::controls::cjkSerifFont(12));

    m_pTitle = createTitleEdit();
    m_pPath = new QLineEdit(this);
    m_pPath->setObjectName(QStringLiteral("id1023"));
    // Lifts QLineEdit's default limit of 32767 characters, so a long path is not cut.
    m_pPath->setMaxLength(std::numeric_limits<int>::max());
    m_pBrowse = new velmora::controls::CButtonEx(QStringLiteral("..."), this);
    m_pBrowse->setObjectName(QStringLiteral("id1024"));
    // Push buttons in a dialog are auto-default, so Enter could otherwise open the file chooser
    // instead of confirming.
    m_pBrowse->setAutoDefault(false);
    // Room for six dots plus 16 pixels, measured in the button's own font.
    m_pBrowse->setMaximumWidth(
        m_pBrowse->fontMetrics().horizontalAdvance(QStringLiteral("......")) + 16);
    connect(m_pBrowse, &QPushButton::clicked, this, &CAppAddDlg::OnBrowse);

    addRow(QStringLiteral("任务标题："), m_pTitle);
    addRow(QStringLiteral("循环类型："), recurrenceRow());
    addRow(QStringLiteral("到期日期："), dateRow());
    addRow(QStringLiteral("到期时间："), timeRow());
    auto* path = new QHBoxLayout;
    path->addWidget(m_pPath, 1);
    path->addWidget(m_pBrowse);
    addRow(QStringLiteral("目标程序："), path);
    // rowCount() is one past the last row, so the stretch goes to an empty row and the fields stay
    // together at the top.
    form()->setRowStretch(form()->rowCount(), 1);
    finishLayout();
    resize(kProgramEditorSize.grownBy(contentsMargins()));

    OnInitDialog();
}

CAppAddDlg::~CAppAddDlg() = default;

QString CAppAddDlg::titleText() const {
    return m_pTitle->text();
}

QWidget* CAppAddDlg::titleControl() const {
    return m_pTitle;
}

std::unique_ptr<CBaseClock> CAppAddDlg::makeTask() const {
    return std::make_unique<CClockApp>(manager().clock(), nullptr);
}

// The title comes from any task; the path only from a CClockApp, and for another kind the path
// field stays as it was.
void CAppAddDlg::LoadKindFields(const CBaseClock& task) {
    m_pTitle->setText(task.name());
    if (const auto* app = dynamic_cast<const CClockApp*>(&task)) {
        m_pPath->setText(app->appPath());
    }
}

QWidget* CAppAddDlg::programControl() const {
    return m_pPath;
}

void CAppAddDlg::FillKindFields(TaskRequest& request) const {
    request.program = m_pPath->text();
}

// No value from chooseFile leaves the typed path untouched.
void CAppAddDlg::OnBrowse() {
    if (const std::optional<QString> path = chooseFile(QStringLiteral("All files (*)"))) {
        m_pPath->setText(*path);
    }
}
