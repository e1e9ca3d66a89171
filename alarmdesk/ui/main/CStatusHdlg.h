#pragma once

#include <QDateTime>
#include <QWidget>

class Clock;
class QLabel;

// The strip along the bottom of the main window: today's date, its lunar date,
// the week day and the time, refreshed every second, and the program's
// version at the right. Each text is a label named as the element of the
// strip it stands for (tddate, tdlunar, tdweek, tdtime, tdversion).
class CStatusHdlg final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CStatusHdlg)

public:
    CStatusHdlg(const Clock& clock, QWidget* parent = nullptr);

    // Shows the clock's current moment.
    void Refresh();

    // The texts of one moment.
    static QString dateText(const QDate& date);
    // "农历" and the lunar month and day; empty outside the calendar's years.
    static QString lunarText(const QDate& date);
    static QString weekText(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* addLabel(const char* name);

    const Clock& m_clock;
    QLabel* m_date;
    QLabel* m_lunar;
    QLabel* m_week;
    QLabel* m_time;
    QLabel* m_version;
};
