/*
 * Lets the user edit a start moment and a span of days, hours and minutes, and hands both back in
 * public fields. The constructor turns the start text into a date and a time field and puts the
 * three numbers into combo boxes. On OK, accept joins the two fields into one text again and
 * carries surplus minutes into hours and surplus hours into days. Until then the public fields
 * keep the seed values as given.
 */
#include "alarmdesk/ui/editors/CSelIntervalDlg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "alarmdesk/engine/SystemClock.h"
#include "alarmdesk/store/WallTime.h"
#include "alarmdesk/ui/editors/EditorWidgets.h"

CSelIntervalDlg::CSelIntervalDlg(const QString& strStartText, int nDays, int nHours, int nMinutes,
                                 QWidget* parent, const Clock* clock)
    : ClxDialog(parent),
      m_strStartText(strStartText),
      m_nDays(nDays),
      m_nHours(nHours),
      m_nMinutes(nMinutes) {
    setWindowTitle(QStringLiteral("间隔"));
    // The clock is used here and not stored, so it need not outlive the constructor.
    const Clock& now = clock ? *clock : SystemClock::instance();
    WallTime start = WallTime::fromText(strStartText);
    if (!start.isValid()) {
        start = now.wallNow();
    }
    const WallTime::Parts parts = start.parts();

    m_pDate = new QDateEdit(start.date(), this);
    m_pDate->setObjectName(QStringLiteral("id1020"));
    m_pDate->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    m_pDate->setCalendarPopup(true);
    m_pTime = new QTimeEdit(QTime(parts.hour, parts.minute, parts.second), this);
    m_pTime->setObjectName(QStringLiteral("id1021"));
    m_pTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    QStringList days;
    // Hours list their whole range, while days and minutes list a selection. The seed is set as
    // edit text further down, so a value outside the list, such as 3 days, still shows.
    for (int value : {0, 1, 5, 7, 10, 30, 45, 60, 90, 365}) {
        days << QString::number(value);
    }
    QStringList hours;
    for (int value = 0; value <= 23; ++value) {
        hours << QString::number(value);
    }
    m_pDays = EditorWidgets::makeNumberCombo(this, 1018, days);
    m_pHours = EditorWidgets::makeNumberCombo(this, 1019, hours);
    m_pMinutes = EditorWidgets::makeNumberCombo(
        this, 1022,
        {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("30"),
         QStringLiteral("45")});
    // Seeded at once rather than on a deferred timer, so an early OK cannot
    // read empty fields.
    m_pDays->setEditText(QString::number(nDays));
    m_pHours->setEditText(QString::number(nHours));
    m_pMinutes->setEditText(QString::number(nMinutes));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("开始时间："), this), 0, 0);
    auto* when = new QHBoxLayout;
    when->addWidget(m_pDate, 1);
    when->addWidget(m_pTime, 1);
    grid->addLayout(when, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("间隔："), this), 1, 0);
    auto* span = new QHBoxLayout;
    span->addWidget(m_pDays, 1);
    span->addWidget(new QLabel(QStringLiteral("天"), this));
    span->addWidget(m_pHours, 1);
    span->addWidget(new QLabel(QStringLiteral("小时"), this));
    span->addWidget(m_pMinutes, 1);
    span->addWidget(new QLabel(QStringLiteral("分钟"), this));
    grid->addLayout(span, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 10, 10);
    layout->addLayout(grid);
    layout->addStretch();
    EditorWidgets::addOkCancel(this, layout);
    // 224 x 102 dialog units.
    resize(336, 196);
}

void CSelIntervalDlg::accept() {
    // The form the editors and the store read back: whole seconds, no locale.
    m_strStartText = EditorWidgets::wallTimeOf(m_pDate, m_pTime).toText();
    int days = EditorWidgets::numberOf(m_pDays);
    int hours = EditorWidgets::numberOf(m_pHours);
    int minutes = EditorWidgets::numberOf(m_pMinutes);
    // Truncating division, as typed negative values carry toward zero.
    hours += minutes / 60;
    // The remainder keeps the sign of the typed value: -90 minutes carry -1 hour and leave -30.
    // Minutes are carried before hours so that their carry can reach the days: 23 hours 60 minutes
    // become 24 hours, then 1 day 0 hours.
    minutes %= 60;
    days += hours / 24;
    hours %= 24;
    m_nDays = days;
    m_nHours = hours;
    m_nMinutes = minutes;
    ClxDialog::accept();
}
