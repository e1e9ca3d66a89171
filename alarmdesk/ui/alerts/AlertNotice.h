#pragma once

#include <QString>

#include "shared/platform/DesktopNotification.h"

class CBaseClock;

// What the desktop notification of an alert window says and offers: the
// summary "[闹钟] " + title, the due moment (and how late) and the reminder
// text as plain text, the program's icon, and the window's finish button
// (and "延时" when the window offers it) as actions.
namespace alertnotice {

inline const QString kFinishAction = QStringLiteral("finish");
inline const QString kDelayAction = QStringLiteral("delay");

// Read with the task list locked. `finishText` is the finish button's
// caption ("完成", or "取消" for a power-off).
velmora::platform::DesktopNotification::Content contentFor(const CBaseClock& task,
                                                           const QString& kindName,
                                                           const QString& finishText,
                                                           bool offersDelay);

}  // namespace alertnotice
