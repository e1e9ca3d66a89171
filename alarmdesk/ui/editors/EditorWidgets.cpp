/*
 * Builds the button row, calendar radios and number lists that editor dialogs have in common, and
 * reads typed numbers and date-time pairs back out of such fields. The builders create each widget
 * under the given dialog or parent, which owns it, and give it an "id" object name. Nothing is
 * kept here between calls, so the dialogs hold whatever pointers they need later.
 */
#include "alarmdesk/ui/editors/EditorWidgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include "alarmdesk/engine/DayList.h"
#include "alarmdesk/store/WallTime.h"
#include "shared/controls/CButtonEx.h"

using velmora::controls::CButtonEx;

namespace EditorWidgets {

void addOkCancel(QDialog* dialog, QBoxLayout* layout) {
    auto* ok = new CButtonEx(QStringLiteral("确定"), dialog);
    auto* cancel = new CButtonEx(QStringLiteral("取消"), dialog);
    ok->setObjectName(QStringLiteral("id1"));
    cancel->setObjectName(QStringLiteral("id2"));
    ok->setDefault(true);
    // With auto-default on, Cancel would become the default button while it has the focus, and
    // Enter would then reject the dialog instead of accepting it.
    cancel->setAutoDefault(false);
    QObject::connect(ok, &CButtonEx::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &CButtonEx::clicked, dialog, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

CalendarRadios addCalendarRadios(QWidget* parent, QBoxLayout* layout, bool lunar) {
    CalendarRadios radios;
    // Sharing a parent makes the two radios exclusive in Qt; other radios placed directly under
    // that parent join the same set unless a button group separates them.
    radios.gregorian = new QRadioButton(QStringLiteral("公历"), parent);
    radios.lunar = new QRadioButton(QStringLiteral("农历"), parent);
    radios.gregorian->setObjectName(QStringLiteral("id1083"));
    radios.lunar->setObjectName(QStringLiteral("id1084"));
    (lunar ? radios.lunar : radios.gregorian)->setChecked(true);

    auto* row = new QHBoxLayout;
    row->addWidget(radios.gregorian);
    row->addWidget(radios.lunar);
    row->addStretch();
    layout->addLayout(row);
    return radios;
}

QComboBox* makeNumberCombo(QWidget* parent, int id, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("id%1").arg(id));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    // Adding items to an empty combo box selects the first one, so the selection is cleared to let
    // the field start blank.
    combo->setCurrentIndex(-1);
    return combo;
}

int numberOf(const QComboBox* combo) {
    // Reads the edit text, not the current index, so a typed number counts even when no item
    // matches it.
    return DayList::leadingNumber(combo->currentText());
}

WallTime wallTimeOf(const QDateEdit* date, const QTimeEdit* time) {
    const QDate d = date->date();
    const QTime t = time->time();
    if (!d.isValid() || !t.isValid()) {
        return {};
    }
    return WallTime::fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

}  // namespace EditorWidgets
