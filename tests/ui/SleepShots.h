#pragma once

#include <QDir>

class CClockManager;
class ManualClock;
class NotificationDaemonMock;
class TaskActions;

// alarmdesk-alert-late.png: the alert window of an alarm that fell due while
// the computer slept; alarmdesk-notification.png: its desktop notification,
// drawn from what the notification daemon (python-dbusmock's, on a private
// session bus) received.
bool saveSleepShots(const QDir& out, CClockManager& manager, ManualClock& clock,
                    TaskActions& actions, const NotificationDaemonMock& daemon);
