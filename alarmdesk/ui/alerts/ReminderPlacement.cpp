#include "alarmdesk/ui/alerts/ReminderPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Enough cascade spots for any number of alerts a screen can show apart.
constexpr int kMaxSpots = 512;

qint64 overlap(const QRect& a, const QList<QRect>& others) {
    qint64 area = 0;
    for (const QRect& other : others) {
        const QRect common = a.intersected(other);
        area += qint64(common.width()) * common.height();
    }
    return area;
}

qint64 distanceSquared(const QPoint& a, const QPoint& b) {
    const QPoint d = a - b;
    return qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
}

}  // namespace

QPoint ReminderPlacement::centred(const QSize& size) const {
    return inside(m_area.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

QPoint ReminderPlacement::inside(const QPoint& topLeft, const QSize& size) const {
    const int x = std::max(m_area.left(), std::min(topLeft.x(), m_area.right() + 1 - size.width()));
    const int y =
        std::max(m_area.top(), std::min(topLeft.y(), m_area.bottom() + 1 - size.height()));
    return {x, y};
}

bool ReminderPlacement::fits(const QPoint& topLeft, const QSize& size) const {
    return m_area.contains(QRect(topLeft, size));
}

QPoint ReminderPlacement::nextAlert(const QSize& size, const QList<QRect>& alerts,
                                    const QRect& avoid) const {
    // The cascade: from the centre down and right; once a step would leave
    // the work area, again from its top left, each new run one step further
    // right.
    std::vector<QPoint> spots;
    QPoint spot = centred(size);
    for (int run = 0; int(spots.size()) < kMaxSpots;) {
        spots.push_back(spot);
        spot += kCascadeStep;
        if (!fits(spot, size)) {
            spot = m_area.topLeft() + QPoint(run * kCascadeStep.x(), 0);
            ++run;
            if (!fits(spot, size)) {
                break;
            }
        }
    }
    const auto taken = [&](const QPoint& at) {
        return std::any_of(alerts.begin(), alerts.end(), [&](const QRect& alert) {
            return std::abs(alert.x() - at.x()) < kCascadeStep.x() &&
                   std::abs(alert.y() - at.y()) < kCascadeStep.y();
        });
    };
    for (const bool clearOfAvoid : {true, false}) {
        for (const QPoint& at : spots) {
            if (!taken(at) && (!clearOfAvoid || !QRect(at, size).intersects(avoid))) {
                return at;
            }
        }
    }
    // More alerts than spots: round the cascade again.
    return spots[size_t(alerts.size()) % spots.size()];
}

QPoint ReminderPlacement::clearOf(const QSize& size, const QList<QRect>& alerts) const {
    // A free spot, if any, can slide until it touches an alert or the edge of
    // the work area: these are the only positions to try.
    QList<int> xs = {m_area.left(), m_area.right() + 1 - size.width()};
    QList<int> ys = {m_area.top(), m_area.bottom() + 1 - size.height()};
    for (const QRect& alert : alerts) {
        xs << alert.right() + 1 << alert.left() - size.width();
        ys << alert.bottom() + 1 << alert.top() - size.height();
    }
    const QPoint centre = centred(size);
    QPoint best = centre;
    qint64 bestOverlap = overlap(QRect(centre, size), alerts);
    qint64 bestDistance = 0;
    for (const int x : xs) {
        for (const int y : ys) {
            const QPoint at = inside(QPoint(x, y), size);
            const qint64 covered = overlap(QRect(at, size), alerts);
            const qint64 distance = distanceSquared(at, centre);
            if (covered < bestOverlap || (covered == bestOverlap && distance < bestDistance)) {
                best = at;
                bestOverlap = covered;
                bestDistance = distance;
            }
        }
    }
    return best;
}
