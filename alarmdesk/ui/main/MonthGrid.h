#pragma once

#include <QDate>
#include <QWidget>

#include "alarmdesk/ui/main/LunarMonthPage.h"

// Paints a LunarMonthPage: a row of weekday names, then one cell per day with
// its number and lunar text; today is ringed and the selected day filled.
// A click on a day selects it.
class MonthGrid final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonthGrid)

public:
    explicit MonthGrid(QWidget* parent = nullptr);

    void setPage(const LunarMonthPage& page);
    const LunarMonthPage& page() const { return m_page; }
    void setToday(const QDate& today);
    QDate today() const { return m_today; }
    void setSelected(const QDate& date);
    QDate selected() const { return m_selected; }

    // Where the day is drawn; empty for a day not on the page.
    QRect cellRect(const QDate& date) const;
    QSize sizeHint() const override;

signals:
    void dayClicked(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect cellAt(int row, int column) const;
    int headerHeight() const;

    LunarMonthPage m_page{0, 0};
    QDate m_today;
    QDate m_selected;
};
