#pragma once

#include <QString>
#include <QStringList>

class QBoxLayout;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class WallTime;
class QDialog;
class QRadioButton;
class QWidget;

// Pieces the small editor dialogs share.
namespace EditorWidgets {

// Appends the right-aligned "确定" (id1, default) and "取消" (id2) buttons,
// wired to the dialog's accept() and reject().
void addOkCancel(QDialog* dialog, QBoxLayout* layout);

// The calendar choice "公历" (id1083) and "农历" (id1084), one of them checked.
struct CalendarRadios {
    QRadioButton* gregorian = nullptr;
    QRadioButton* lunar = nullptr;
};
CalendarRadios addCalendarRadios(QWidget* parent, QBoxLayout* layout, bool lunar);

// An editable drop-down list named "id<number>" that never adds what is typed
// to its items.
QComboBox* makeNumberCombo(QWidget* parent, int id, const QStringList& items = {});

// The whole number of a typed field (see DayList::leadingNumber).
int numberOf(const QComboBox* combo);

// The wall-clock moment of a date field and a time field (invalid when
// either is).
WallTime wallTimeOf(const QDateEdit* date, const QTimeEdit* time);

}  // namespace EditorWidgets
