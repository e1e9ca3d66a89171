#pragma once

#include <QString>
#include <optional>

class Clock;
class QWidget;

// Runs one recurrence picker modally, seeded with the editor's values; its
// result after OK, nothing after Cancel.
namespace RecurrencePickers {

struct Monthly {
    QString days;  // "1,15,"
    bool lunar = false;
};
struct Yearly {
    int month = 1;
    int day = 1;
    bool lunar = false;
};
struct Interval {
    QString startText;  // "yyyy-MM-dd HH:mm:ss"; empty: the current moment
    int days = 0;
    int hours = 0;
    int minutes = 30;
};

std::optional<QString> weekly(QWidget* parent, const QString& days);
std::optional<Monthly> monthly(QWidget* parent, const Monthly& seed);
std::optional<Yearly> yearly(QWidget* parent, const Yearly& seed);
// `clock` gives the start of a new interval.
std::optional<Interval> interval(QWidget* parent, const Interval& seed, const Clock& clock);

}  // namespace RecurrencePickers
