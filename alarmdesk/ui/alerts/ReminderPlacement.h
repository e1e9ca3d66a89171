#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where reminder windows go in a screen's work area so that none hides
// another: alerts cascade from the centre, each a step down and right of the
// last, wrapping to the top left when a step would leave the work area; the
// missed-task window goes where it covers no alert.
class ReminderPlacement final {
public:
    // The caption band of the alert below stays in view.
    static constexpr QPoint kCascadeStep{36, 36};

    explicit ReminderPlacement(const QRect& workArea) : m_area(workArea) {}

    // The top-left of a new alert of `size`: the first cascade spot where none
    // of `alerts` stands, one clear of `avoid` (the missed-task window) when
    // there is such a spot.
    QPoint nextAlert(const QSize& size, const QList<QRect>& alerts, const QRect& avoid = {}) const;
    // The top-left of a window of `size` that overlaps none of `alerts`, the
    // one nearest the centre; where every spot overlaps, the least overlapping.
    QPoint clearOf(const QSize& size, const QList<QRect>& alerts) const;

private:
    // The work area's centre for `size`; its top-left when `size` is larger.
    QPoint centred(const QSize& size) const;
    // `topLeft` moved into the work area as far as `size` allows.
    QPoint inside(const QPoint& topLeft, const QSize& size) const;
    bool fits(const QPoint& topLeft, const QSize& size) const;

    QRect m_area;
};
