#pragma once

#include <QIcon>

// The alarm program's icon (window, tray, about box): a purple alarm clock in
// the skin's caption colour, drawn at each size so it stays sharp.
QIcon alarmProgramIcon();
