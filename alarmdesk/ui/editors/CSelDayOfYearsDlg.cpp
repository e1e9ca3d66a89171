/*
 * Builds the month and day lists of the yearly picker, keeps the day list as long as the chosen
 * month needs, and on OK turns the lists' text into the public result fields. The constructor
 * sizes the day list through OnMonthChanged before it selects the seeded day, and connects the
 * month signal after both. The result fields hold the seed values until accept replaces them, so
 * they are unchanged after Cancel.
 */
#include "alarmdesk/ui/editors/CSelDayOfYearsDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "alarmdesk/engine/DayList.h"
#include "alarmdesk/ui/editors/EditorWidgets.h"

CSelDayOfYearsDlg::CSelDayOfYearsDlg(int nMonth, int nDay, bool bLunar, QWidget* parent)
    : ClxDialog(parent), m_nMonth(nMonth), m_nDay(nDay), m_bLunar(bLunar) {
    setWindowTitle(QStringLiteral("每年"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 10, 10);
    const EditorWidgets::CalendarRadios radios =
        EditorWidgets::addCalendarRadios(this, layout, bLunar);
    m_pGregorian = radios.gregorian;
    m_pLunar = radios.lunar;

    QStringList months;
    for (int month = 1; month <= 12; ++month) {
        months << QString::number(month);
    }
    m_pMonth = EditorWidgets::makeNumberCombo(this, 1018, months);
    m_pDay = EditorWidgets::makeNumberCombo(this, 1019);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pMonth);
    row->addWidget(new QLabel(QStringLiteral("月"), this));
    row->addWidget(m_pDay);
    row->addWidget(new QLabel(QStringLiteral("日"), this));
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    EditorWidgets::addOkCancel(this, layout);
    // 202 x 81 dialog units.
    resize(303, 162);

    // Seeded at once rather than on a deferred timer, so an early OK cannot
    // read empty lists.
    m_pMonth->setCurrentIndex(nMonth >= 1 && nMonth <= 12 ? nMonth - 1 : -1);
    // Must run before the day is selected, because the range test below uses the day list's count.
    // With no month selected, daysOfMonth(0) gives 31 days.
    OnMonthChanged();
    m_pDay->setCurrentIndex(nDay >= 1 && nDay <= m_pDay->count() ? nDay - 1 : -1);
    connect(m_pMonth, &QComboBox::currentIndexChanged, this, &CSelDayOfYearsDlg::OnMonthChanged);
}

int CSelDayOfYearsDlg::daysOfMonth(int month) {
    switch (month) {
        case 2:
            return 29;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

void CSelDayOfYearsDlg::OnMonthChanged() {
    const int index = m_pMonth->currentIndex();
    const int month = index < 0 ? 0 : DayList::leadingNumber(m_pMonth->itemText(index));
    const int days = daysOfMonth(month);
    // Read before trimming, because removing the current item makes the combo box change its
    // selection.
    const int selected = m_pDay->currentIndex();
    // Entries leave and join at the end, so the days that stay keep their index. Going from a
    // 31-day month to February removes 31 and 30; a selected 31 (index 30) then becomes index 28,
    // day 29.
    while (m_pDay->count() > days) {
        m_pDay->removeItem(m_pDay->count() - 1);
    }
    while (m_pDay->count() < days) {
        m_pDay->addItem(QString::number(m_pDay->count() + 1));
    }
    // A removed selection moves to the month's last day; any other stays, and
    // so does a typed day when nothing was selected.
    if (selected >= days) {
        m_pDay->setCurrentIndex(days - 1);
    }
}

void CSelDayOfYearsDlg::accept() {
    const int month = EditorWidgets::numberOf(m_pMonth);
    const int day = EditorWidgets::numberOf(m_pDay);
    m_nMonth = month >= 1 && month <= 12 ? month : 12;
    m_nDay = day >= 1 && day <= 31 ? day : 30;
    m_bLunar = !m_pGregorian->isChecked();
    ClxDialog::accept();
}
