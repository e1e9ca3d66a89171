#include <gtest/gtest.h>

#include "alarmdesk/ui/alerts/ReminderPlacement.h"

namespace {

const QRect kWorkArea(0, 30, 1024, 738);  // 1024 x 768 with a panel along the top
const QRect kLargeArea(0, 0, 1600, 1200);
const QSize kAlert(475, 340);
const QSize kMissed(610, 372);

QList<QRect> cascade(const ReminderPlacement& placement, int count, const QRect& avoid = {}) {
    QList<QRect> alerts;
    for (int i = 0; i < count; ++i) {
        alerts.append(QRect(placement.nextAlert(kAlert, alerts, avoid), kAlert));
    }
    return alerts;
}

qint64 covered(const QRect& window, const QList<QRect>& alerts) {
    qint64 area = 0;
    for (const QRect& alert : alerts) {
        const QRect common = alert.intersected(window);
        area += qint64(common.width()) * common.height();
    }
    return area;
}

bool nearlyCentred(const QRect& window, const QRect& area) {
    return (window.center() - area.center()).manhattanLength() <= 2;
}

// Alerts one after another: the first in the middle, each next a step down
// and right, every one inside the work area and none on another's spot,
// also after the cascade has wrapped around several times.
TEST(ReminderPlacementTest, AlertsCascadeInsideTheWorkAreaAndWrap) {
    const ReminderPlacement placement(kWorkArea);
    const QList<QRect> alerts = cascade(placement, 60);
    EXPECT_TRUE(nearlyCentred(alerts[0], kWorkArea));
    EXPECT_EQ(alerts[1].topLeft() - alerts[0].topLeft(), ReminderPlacement::kCascadeStep);
    for (int i = 0; i < alerts.size(); ++i) {
        EXPECT_TRUE(kWorkArea.contains(alerts[i])) << i;
        for (int j = 0; j < i; ++j) {
            const QPoint apart = alerts[i].topLeft() - alerts[j].topLeft();
            EXPECT_TRUE(std::abs(apart.x()) >= ReminderPlacement::kCascadeStep.x() ||
                        std::abs(apart.y()) >= ReminderPlacement::kCascadeStep.y())
                << i << " on " << j;
        }
    }
    // A spot left by a finished alert is taken again first.
    QList<QRect> remaining = alerts.mid(0, 5);
    remaining.removeAt(2);
    EXPECT_EQ(placement.nextAlert(kAlert, remaining), alerts[2].topLeft());
}

TEST(ReminderPlacementTest, AlertsStayClearOfTheMissedTaskWindowWhileThereIsRoom) {
    const ReminderPlacement placement(kLargeArea);
    const QRect missed(kLargeArea.center() - QPoint(kMissed.width() / 2, kMissed.height() / 2),
                       kMissed);
    const QList<QRect> alerts = cascade(placement, 4, missed);
    for (const QRect& alert : alerts) {
        EXPECT_FALSE(alert.intersects(missed));
        EXPECT_TRUE(kLargeArea.contains(alert));
        EXPECT_EQ(alerts.count(alert), 1);
    }
}

// The missed-task window goes where it covers no alert; where every spot
// covers one (a centred alert on a 1024 x 768 screen already leaves none),
// where it covers least.
TEST(ReminderPlacementTest, TheMissedTaskWindowCoversTheAlertsLeast) {
    struct Case {
        const char* name;
        QRect workArea;
        int alerts;
        bool roomLeft;
    };
    for (const Case& c : {Case{"one on a small screen", kWorkArea, 1, false},
                          Case{"three on a small screen", kWorkArea, 3, false},
                          Case{"three on a large screen", kLargeArea, 3, true}}) {
        SCOPED_TRACE(c.name);
        const ReminderPlacement placement(c.workArea);
        const QList<QRect> alerts = cascade(placement, c.alerts);
        const QRect missed(placement.clearOf(kMissed, alerts), kMissed);
        EXPECT_TRUE(c.workArea.contains(missed));
        if (c.roomLeft) {
            EXPECT_EQ(covered(missed, alerts), 0);
            continue;
        }
        EXPECT_GT(covered(missed, alerts), 0);
        const QPoint last =
            c.workArea.bottomRight() + QPoint(1, 1) - QPoint(kMissed.width(), kMissed.height());
        for (const QPoint& spot :
             {c.workArea.topLeft(), last, QPoint(c.workArea.left(), last.y()),
              QPoint(last.x(), c.workArea.top()),
              c.workArea.center() - QPoint(kMissed.width() / 2, kMissed.height() / 2)}) {
            EXPECT_LE(covered(missed, alerts), covered(QRect(spot, kMissed), alerts));
        }
    }
    // Alone, it is centred.
    EXPECT_TRUE(nearlyCentred(QRect(ReminderPlacement(kWorkArea).clearOf(kMissed, {}), kMissed),
                              kWorkArea));
}

// A window larger than the work area starts at its top left.
TEST(ReminderPlacementTest, AWindowLargerThanTheWorkAreaStartsAtItsTopLeft) {
    const ReminderPlacement placement(QRect(0, 0, 400, 300));
    EXPECT_EQ(placement.nextAlert(kAlert, {}), QPoint(0, 0));
    EXPECT_EQ(placement.nextAlert(kAlert, {QRect(QPoint(0, 0), kAlert)}), QPoint(0, 0));
    EXPECT_EQ(placement.clearOf(kMissed, {}), QPoint(0, 0));
}

}  // namespace
