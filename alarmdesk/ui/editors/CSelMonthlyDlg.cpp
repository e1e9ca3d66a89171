/*
 * Shows 31 day boxes with a calendar choice and turns the checked boxes into a comma-terminated
 * day list. The constructor checks the boxes from the parsed seed list, a click on a calendar
 * radio resets the box of day 31, and accept reads the boxes back in day order. The results are
 * written after the empty check, so a refused OK changes neither of them.
 */
#include "alarmdesk/ui/editors/CSelMonthlyDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "alarmdesk/engine/DayList.h"
#include "alarmdesk/ui/editors/CSelWeekDlg.h"
#include "alarmdesk/ui/editors/EditorWidgets.h"
#include "shared/web/MessageBox.h"

namespace {
constexpr int kDaysPerRow = 10;
}  // namespace

CSelMonthlyDlg::CSelMonthlyDlg(const QString& strDays, bool bLunar, QWidget* parent)
    : ClxDialog(parent), m_bLunar(bLunar) {
    setWindowTitle(QStringLiteral("每月"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 10, 10);
    const EditorWidgets::CalendarRadios radios =
        EditorWidgets::addCalendarRadios(this, layout, bLunar);
    m_pGregorian = radios.gregorian;
    m_pLunar = radios.lunar;

    const DayList days = DayList::parse(strDays);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(20);
    for (int day = 1; day <= 31; ++day) {
        auto* box = new QCheckBox(QStringLiteral("%1日").arg(day, 2, 10, QLatin1Char('0')), this);
        box->setObjectName(QStringLiteral("id%1").arg(1000 + day));
        box->setMinimumSize(60, 20);
        box->setChecked(days.contains(day));
        // Ten boxes to a row: day 10 lands in row 0, column 9, day 11 in row 1, column 0, and day
        // 31 alone in row 3.
        grid->addWidget(box, (day - 1) / kDaysPerRow, (day - 1) % kDaysPerRow);
        m_boxes[day - 1] = box;
    }
    layout->addLayout(grid);
    layout->addStretch();
    EditorWidgets::addOkCancel(this, layout);
    // 435 x 137 dialog units.
    resize(653, 223);

    connect(m_pGregorian, &QRadioButton::clicked, this, [this] { OnCalendarClicked(false); });
    connect(m_pLunar, &QRadioButton::clicked, this, [this] { OnCalendarClicked(true); });
}

QCheckBox* CSelMonthlyDlg::dayBox(int day) const {
    return day >= 1 && day <= 31 ? m_boxes[day - 1] : nullptr;
}

void CSelMonthlyDlg::OnCalendarClicked(bool lunar) {
    QCheckBox* last = dayBox(31);
    // Both radios clear the box, so after a change to lunar and back day 31 can be chosen again
    // but is unchecked.
    last->setChecked(false);
    last->setEnabled(!lunar);
}

void CSelMonthlyDlg::accept() {
    QString result;
    for (int day = 1; day <= 31; ++day) {
        if (dayBox(day)->isChecked()) {
            result += QStringLiteral("%1,").arg(day);
        }
    }
    // Every checked box adds a number and a comma, so an empty text means that no box is checked.
    if (result.isEmpty()) {
        velmora::web::MessageBox::inform(this, CSelWeekDlg::emptyMessage());
        return;
    }
    m_bLunar = !m_pGregorian->isChecked();
    m_strResult = result;
    ClxDialog::accept();
}
