#pragma once

// The countdown row writer lives with the engine, which the command line shares.
#include "alarmdesk/engine/CountdownRecord.h"
