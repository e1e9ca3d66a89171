/*
 * Shows one month in a grid and keeps the header and step buttons in line with the selected day.
 * The buttons, day clicks and the way back to today all end in ShowDate, the one place that
 * changes m_selected, so the page, the selection and the header change together. A timer
 * separately refreshes today's mark, without moving the selection.
 */
#include "alarmdesk/ui/main/CWnlHDlg.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/ui/main/LunarMonthPage.h"
#include "alarmdesk/ui/main/MonthGrid.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/SkinFonts.h"

using velmora::controls::CButtonEx;

namespace {

// Today's mark follows the clock past midnight.
constexpr int kTodayCheckMs = 60 * 1000;

// Both ends are inclusive and come from the years LunarMonthPage covers; ShowDate, StepMonths and
// the button states all rely on them.
const QDate kFirstDate(LunarMonthPage::kFirstYear, 1, 1);
const QDate kLastDate(LunarMonthPage::kLastYear, 12, 31);

CButtonEx* makeStepButton(const QString& text, const QString& tip, const QString& name,
                          QWidget* parent) {
    auto* button = new CButtonEx(text, parent);
    button->setToolTip(tip);
    button->setObjectName(name);
    button->setFixedWidth(36);
    // Enter must not step the calendar.
    button->setAutoDefault(false);
    return button;
}

QString weekdayName(const QDate& date) {
    static const QString names[] = {
        QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    // Qt's weekday runs from 1 for Monday to 7 for Sunday, hence the minus one. The date must be
    // valid, since weekday 0 would index before the array.
    return QStringLiteral("星期") + names[date.dayOfWeek() - 1];
}

}  // namespace

CWnlHDlg::CWnlHDlg(const Clock& clock, QWidget* parent)
    : ClxDialog(parent),
      m_clock(clock),
      m_pMonth(new QLabel(this)),
      m_pLunar(new QLabel(this)),
      m_pGrid(new MonthGrid(this)),
      m_pPrevYear(makeStepButton(QStringLiteral("«"), QStringLiteral("上一年"),
                                 QStringLiteral("prevYear"), this)),
      m_pPrevMonth(makeStepButton(QStringLiteral("‹"), QStringLiteral("上个月"),
                                  QStringLiteral("prevMonth"), this)),
      m_pNextMonth(makeStepButton(QStringLiteral("›"), QStringLiteral("下个月"),
                                  QStringLiteral("nextMonth"), this)),
      m_pNextYear(makeStepButton(QStringLiteral("»"), QStringLiteral("下一年"),
                                 QStringLiteral("nextYear"), this)),
      m_pToday(new CButtonEx(QStringLiteral("今天"), this)) {
    setWindowTitle(QStringLiteral("万年历"));
    m_pToday->setObjectName(QStringLiteral("today"));
    m_pToday->setAutoDefault(false);

    QFont monthFont = velmora::controls::cjkSansFont(20);
    monthFont.setBold(true);
    m_pMonth->setFont(monthFont);
    m_pMonth->setAlignment(Qt::AlignCenter);
    m_pMonth->setMinimumWidth(140);
    m_pLunar->setFont(velmora::controls::cjkSansFont(14));
    m_pLunar->setAlignment(Qt::AlignCenter);
    // The texts are the program's own, never markup.
    m_pMonth->setTextFormat(Qt::PlainText);
    m_pLunar->setTextFormat(Qt::PlainText);

    auto* steps = new QHBoxLayout;
    steps->addWidget(m_pPrevYear);
    steps->addWidget(m_pPrevMonth);
    steps->addWidget(m_pMonth, 1);
    steps->addWidget(m_pNextMonth);
    steps->addWidget(m_pNextYear);
    steps->addSpacing(12);
    steps->addWidget(m_pToday);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(steps);
    layout->addWidget(m_pLunar);
    layout->addWidget(m_pGrid, 1);

    connect(m_pPrevYear, &CButtonEx::clicked, this, [this] { StepMonths(-12); });
    connect(m_pPrevMonth, &CButtonEx::clicked, this, [this] { StepMonths(-1); });
    connect(m_pNextMonth, &CButtonEx::clicked, this, [this] { StepMonths(1); });
    connect(m_pNextYear, &CButtonEx::clicked, this, [this] { StepMonths(12); });
    connect(m_pToday, &CButtonEx::clicked, this, &CWnlHDlg::ShowToday);
    // A clicked day takes the same path as a step, so a date in another month would turn the page
    // as well.
    connect(m_pGrid, &MonthGrid::dayClicked, this, &CWnlHDlg::ShowDate);
    connect(&m_todayTimer, &QTimer::timeout, this, &CWnlHDlg::refreshToday);
    // The mark can lag behind midnight by up to about a minute.
    m_todayTimer.start(kTodayCheckMs);

    m_pGrid->setToday(today());
    // Gives m_selected its first valid value and fills the header, so it has to come after the
    // widgets are made.
    ShowToday();
}

CWnlHDlg::~CWnlHDlg() = default;

QDate CWnlHDlg::today() const {
    return m_clock.now().date();
}

void CWnlHDlg::refreshToday() {
    m_pGrid->setToday(today());
    // The button is off while the clock stands outside the calendar's range, as today could not be
    // shown then.
    m_pToday->setEnabled(today() >= kFirstDate && today() <= kLastDate);
}

void CWnlHDlg::ShowToday() {
    // The mark is renewed before the jump, because the timer may not have noticed a new day yet.
    refreshToday();
    ShowDate(today());
}

void CWnlHDlg::ShowDate(const QDate& date) {
    // An invalid date compares lower than any valid one, so it ends up at the first date.
    m_selected = std::clamp(date, kFirstDate, kLastDate);
    // A new page is built only when the month or year differs; a click within the shown month just
    // moves the selection.
    if (m_pGrid->page().year() != m_selected.year() ||
        m_pGrid->page().month() != m_selected.month()) {
        m_pGrid->setPage(LunarMonthPage(m_selected.year(), m_selected.month()));
    }
    m_pGrid->setSelected(m_selected);
    updateHeader();
}

void CWnlHDlg::StepMonths(int months) {
    // QDate::addMonths keeps the day, cut to the length of the new month.
    const QDate target = m_selected.addMonths(months);
    // A step past either end is dropped, not moved to the end as ShowDate would do: one month back
    // from January 1901 changes nothing.
    if (target >= kFirstDate && target <= kLastDate) {
        ShowDate(target);
    }
}

void CWnlHDlg::updateHeader() {
    const int year = m_selected.year();
    const int month = m_selected.month();
    m_pMonth->setText(QStringLiteral("%1年%2月").arg(year).arg(month));
    // The two texts go in through a single arg call, so neither is searched for place markers
    // after it has been inserted.
    m_pLunar->setText(QStringLiteral("%1年%2月%3日 %4    农历 %5")
                          .arg(year)
                          .arg(month)
                          .arg(m_selected.day())
                          .arg(weekdayName(m_selected), LunarMonthPage::lunarDateText(m_selected)));
    // These conditions match the range test in StepMonths, so an enabled button always has a month
    // to go to. In March 2050 the next month is on and the next year off; in December 2050 both
    // are off.
    m_pPrevYear->setEnabled(year > kFirstDate.year());
    m_pPrevMonth->setEnabled(year > kFirstDate.year() || month > 1);
    m_pNextMonth->setEnabled(year < kLastDate.year() || month < 12);
    m_pNextYear->setEnabled(year < kLastDate.year());
}
