/*
 * Draws the status strip and fills its labels from the clock. Refresh runs once at construction
 * and then on each tick of the shared second ticker, reading the clock and passing the date to
 * static functions that format it. The version is set once, as it does not change while the
 * program runs.
 */
#include "alarmdesk/ui/main/CStatusHdlg.h"

#include "shared/platform/SecondTicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "alarmdesk/calendar/CCalendar.h"
#include "alarmdesk/engine/Clock.h"
#include "shared/controls/AccessibleFactory.h"
#include "shared/controls/ColourContrast.h"
#include "shared/controls/SkinFonts.h"
#include "shared/controls/SkinPalette.h"
#include "shared/web/VersionCheck.h"

namespace {
constexpr int kFontPixels = 12;
}  // namespace

CStatusHdlg::CStatusHdlg(const Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock) {
    setObjectName(QStringLiteral("CStatusHdlg"));
    setAccessibleName(QStringLiteral("状态栏"));
    velmora::controls::setAccessibleRole(this, QAccessible::StatusBar);
    setFont(velmora::controls::cjkSerifFont(kFontPixels));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(12);
    // Each call appends to the layout, so the order here is the order from left to right, and the
    // layout must already exist. The stretch after the time pushes the version to the right edge.
    m_date = addLabel("tddate");
    m_lunar = addLabel("tdlunar");
    m_week = addLabel("tdweek");
    m_time = addLabel("tdtime");
    layout->addStretch(1);
    m_version = addLabel("tdversion");
    m_version->setText(QStringLiteral("版本:") + velmora::web::GetFileVersionText());

    // The time moves on with every second's tick, never between them.
    connect(&velmora::platform::SecondTicker::instance(), &velmora::platform::SecondTicker::tick,
            this, &CStatusHdlg::Refresh);
    // Fills the labels at once instead of leaving them empty until the first tick.
    Refresh();
}

QLabel* CStatusHdlg::addLabel(const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    QPalette colours = label->palette();
    const velmora::controls::SkinPalette& skin = velmora::controls::SkinPalette::skin();
    // The text colour is matched against the same background colour that paintEvent fills in.
    colours.setColor(QPalette::WindowText,
                     velmora::controls::legibleOn(skin.m_clrCaption, skin.m_clrStatusBack));
    label->setPalette(colours);
    layout()->addWidget(label);
    return label;
}

void CStatusHdlg::Refresh() {
    // One reading serves all four labels, so the date and the time cannot fall on different sides
    // of midnight.
    const QDateTime now = m_clock.now();
    m_date->setText(dateText(now.date()));
    m_lunar->setText(lunarText(now.date()));
    m_week->setText(weekText(now.date()));
    m_time->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
}

QString CStatusHdlg::dateText(const QDate& date) {
    // Numbers are not padded: 5 March 2024 gives 2024年3月5日.
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString CStatusHdlg::lunarText(const QDate& date) {
    LunarDate lunar;
    // The year is checked before the cast because 16 bits would wrap 65537 to 1. An invalid date
    // has year 0 and gives an empty text too.
    if (date.year() < 1 || date.year() > 0xFFFF ||
        !CCalendar::SolarToLunar(std::uint16_t(date.year()), std::uint16_t(date.month()),
                                 std::uint16_t(date.day()), lunar)) {
        return {};
    }
    return QStringLiteral("农历") + CCalendar::MonthName(lunar.month).trimmed() +
           CCalendar::DayName(lunar.day);
}

QString CStatusHdlg::weekText(const QDate& date) {
    static const QString days = QStringLiteral("一二三四五六日");
    // Qt counts Monday as 1 and Sunday as 7, so Wednesday, 3, takes the character at index 2, 三.
    return QStringLiteral("星期") + days.mid(date.dayOfWeek() - 1, 1);
}

void CStatusHdlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const velmora::controls::SkinPalette& skin = velmora::controls::SkinPalette::skin();
    // The fill comes first, or it would cover the line along the top edge.
    painter.fillRect(rect(), skin.m_clrStatusBack);
    painter.setPen(skin.m_clrStripLine);
    painter.drawLine(0, 0, width(), 0);
}
