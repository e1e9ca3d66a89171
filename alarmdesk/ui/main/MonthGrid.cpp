/*
 * Paints a LunarMonthPage as a seven-column grid and reports left clicks on its days through
 * dayClicked. The page, today's date and the selection are handed in through the setters, which
 * schedule the repaint. A click only emits the signal: the selection mark moves when setSelected
 * is called. Painting and hit testing both take a day's place from cellRect, so a change to the
 * layout there keeps them in step.
 */
#include "alarmdesk/ui/main/MonthGrid.h"

#include <QMouseEvent>
#include <QPainter>

#include "shared/controls/ColourContrast.h"
#include "shared/controls/SkinFonts.h"
#include "shared/controls/SkinPalette.h"

using velmora::controls::cjkSansFont;
using velmora::controls::legibleOn;
using velmora::controls::SkinPalette;

namespace {

constexpr int kColumns = 7;
constexpr int kRows = 6;  // the most weeks a month spans
constexpr int kHeaderHeight = 28;
// The weekend, lunar and month-start colours are starting values: paintEvent passes them through
// legibleOn with the background, so the colour drawn may differ.
const QColor kWeekendColour(220, 0, 0);
const QColor kLunarColour(110, 110, 110);
const QColor kMonthStartColour(200, 100, 0);
const QColor kGridColour(225, 225, 225);
const QColor kWeekdayBandColour(243, 230, 243);  // a pale tint of the caption colour
// What a shape (the ring round today) needs to stand out; text needs more.
constexpr double kRingContrast = 3.0;

bool isWeekendColumn(int column) {
    return column == 0 || column == 6;
}

}  // namespace

MonthGrid::MonthGrid(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Comes to 336 by 268 pixels: seven columns of 48, and six rows of 40 below the 28 of the
    // header.
    setMinimumSize(kColumns * 48, kHeaderHeight + kRows * 40);
}

// Keeps a copy, so the caller's page need not outlive the call. The selection stays as it was; a
// selected date outside the new page is simply not drawn.
void MonthGrid::setPage(const LunarMonthPage& page) {
    m_page = page;
    update();
}

void MonthGrid::setToday(const QDate& today) {
    if (today != m_today) {
        m_today = today;
        update();
    }
}

void MonthGrid::setSelected(const QDate& date) {
    if (date != m_selected) {
        m_selected = date;
        update();
    }
}

QSize MonthGrid::sizeHint() const {
    return {kColumns * 66, kHeaderHeight + kRows * 54};
}

int MonthGrid::headerHeight() const {
    return kHeaderHeight;
}

QRect MonthGrid::cellAt(int row, int column) const {
    // Divides by six rows whatever the month needs, so cells keep their size when the page
    // changes. Whole-number division leaves a remainder at the right and bottom: a width of 500
    // gives cells of 71 and 3 spare pixels.
    const int cellHeight = (height() - headerHeight()) / kRows;
    const int cellWidth = width() / kColumns;
    return {column * cellWidth, headerHeight() + row * cellHeight, cellWidth, cellHeight};
}

QRect MonthGrid::cellRect(const QDate& date) const {
    const auto& days = m_page.days();
    // An invalid date sorts before every valid one, so it too ends here with an empty rectangle.
    if (days.empty() || date < days.front().date || date > days.back().date) {
        return {};
    }
    // Counts cells from the top left: with the 1st in column 3, the 15th has slot 3 + 15 - 1 = 17,
    // which is row 2, column 3.
    const int slot = m_page.firstColumn() + date.day() - 1;
    return cellAt(slot / kColumns, slot % kColumns);
}

void MonthGrid::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every text made to stand out from what it is drawn on, in either skin.
    const SkinPalette& skin = SkinPalette::skin();
    const QColor page = skin.m_clrListBack;
    const QColor band = skin.m_bDark ? skin.m_clrStrip : kWeekdayBandColour;
    painter.fillRect(rect(), page);

    const QColor caption = skin.m_clrCaption;
    const QStringList weekdays = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
                                  QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                                  QStringLiteral("六")};
    painter.setFont(cjkSansFont(14));
    for (int column = 0; column < kColumns; ++column) {
        // Row 0 is used only for its left edge and width, which lines the weekday names up with
        // the columns below.
        const QRect rc(cellAt(0, column).left(), 0, cellAt(0, column).width(), headerHeight());
        painter.fillRect(rc, band);
        painter.setPen(legibleOn(isWeekendColumn(column) ? kWeekendColour : caption, band));
        painter.drawText(rc, Qt::AlignCenter, weekdays.at(column));
    }

    painter.setPen(skin.m_bDark ? skin.m_clrStripLine : kGridColour);
    // Starts at 1 because the edge of the weekday band already marks the top of row 0.
    for (int row = 1; row < kRows; ++row) {
        const int y = cellAt(row, 0).top();
        painter.drawLine(0, y, width(), y);
    }

    const QFont dayFont = [] {
        QFont font = cjkSansFont(20);
        font.setBold(true);
        return font;
    }();
    const QFont lunarFont = cjkSansFont(12);
    for (const LunarMonthPage::Day& day : m_page.days()) {
        const QRect rc = cellRect(day.date).adjusted(2, 2, -2, -2);
        const int column = (m_page.firstColumn() + day.date.day() - 1) % kColumns;
        const bool selected = day.date == m_selected;
        // The texts below are fitted to what lies behind them, which on the selected day is the
        // selection colour and not the page.
        const QColor back = selected ? skin.m_clrSelRow : page;
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(back);
            painter.drawRoundedRect(rc, 4, 4);
        }
        // Drawn after the selection's fill, which would otherwise cover the ring when today is
        // also selected. The pen is 2 wide and centred on its outline, so the inset of 1 keeps it
        // inside the cell's rectangle.
        if (day.date == m_today) {
            painter.setPen(QPen(legibleOn(caption, page, kRingContrast), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(rc.adjusted(1, 1, -1, -1), 4, 4);
        }
        // The number stands on the bottom of the upper three fifths and the lunar text hangs from
        // that same edge, so the two stay together however tall the cell is.
        const QRect numberRect(rc.left(), rc.top(), rc.width(), rc.height() * 3 / 5);
        const QRect lunarRect(rc.left(), numberRect.bottom(), rc.width(),
                              rc.bottom() - numberRect.bottom());
        painter.setFont(dayFont);
        painter.setPen(
            legibleOn(isWeekendColumn(column) ? kWeekendColour : skin.m_clrListText, back));
        painter.drawText(numberRect, Qt::AlignHCenter | Qt::AlignBottom,
                         QString::number(day.date.day()));
        painter.setFont(lunarFont);
        painter.setPen(legibleOn(day.monthStart ? kMonthStartColour : kLunarColour, back));
        painter.drawText(lunarRect, Qt::AlignHCenter | Qt::AlignTop, day.lunarText);
    }
}

void MonthGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        for (const LunarMonthPage::Day& day : m_page.days()) {
            if (cellRect(day.date).contains(event->position().toPoint())) {
                emit dayClicked(day.date);
                event->accept();
                return;
            }
        }
    }
    // Other buttons, and clicks on the header or on blank cells, go to the base class, which
    // leaves the event unaccepted so that the parent can have it.
    QWidget::mousePressEvent(event);
}
