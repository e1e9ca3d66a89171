/*
 * Shows seven weekday boxes and turns the checked ones into a comma-terminated list of weekday
 * codes. Boxes are stored in display order while the lists use codes, so codeAt maps position to
 * code for seeding and dayBox maps code to position for reading back. The two mappings must stay
 * inverse to each other.
 */
#include "alarmdesk/ui/editors/CSelWeekDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "alarmdesk/engine/DayList.h"
#include "alarmdesk/ui/editors/EditorWidgets.h"
#include "shared/web/MessageBox.h"

namespace {

constexpr int kSunday = 1;
constexpr int kFirstBoxId = 1000;
// Boxes are shown Monday (code 2) first and Sunday (code 1) last.
int codeAt(int position) {
    // Positions 0 to 5 give codes 2 to 7, and position 6 gives code 1.
    return position == 6 ? kSunday : position + 2;
}

}  // namespace

CSelWeekDlg::CSelWeekDlg(const QString& strDays, QWidget* parent) : ClxDialog(parent) {
    setWindowTitle(QStringLiteral("每周"));
    static const char16_t* const kNames[] = {u"周一", u"周二", u"周三", u"周四",
                                             u"周五", u"周六", u"周日"};
    const DayList days = DayList::parse(strDays);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    for (int position = 0; position < 7; ++position) {
        auto* box = new QCheckBox(QString::fromUtf16(kNames[position]), this);
        box->setObjectName(QStringLiteral("id%1").arg(kFirstBoxId + position));
        box->setMinimumSize(60, 20);
        box->setChecked(days.contains(codeAt(position)));
        row->addWidget(box);
        m_boxes[position] = box;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 10, 10);
    layout->addLayout(row);
    layout->addStretch();
    EditorWidgets::addOkCancel(this, layout);
    // 295 x 74 dialog units.
    resize(443, 150);
}

QString CSelWeekDlg::emptyMessage() {
    return QStringLiteral("请选择日期");
}

QCheckBox* CSelWeekDlg::dayBox(int code) const {
    if (code < 1 || code > 7) {
        return nullptr;
    }
    // The inverse of codeAt: code 2 is box 0, code 7 is box 5 and code 1 is box 6.
    return m_boxes[code == kSunday ? 6 : code - 2];
}

void CSelWeekDlg::accept() {
    QString result;
    // Walks the codes rather than the positions, which puts Sunday first in the result although
    // its box is shown last.
    for (int code = 1; code <= 7; ++code) {
        if (dayBox(code)->isChecked()) {
            result += QStringLiteral("%1,").arg(code);
        }
    }
    if (result.isEmpty()) {
        velmora::web::MessageBox::inform(this, emptyMessage());
        return;
    }
    m_strResult = result;
    ClxDialog::accept();
}
