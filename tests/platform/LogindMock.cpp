#include "LogindMock.h"

LogindMock::LogindMock()
    : SystemBusMock({QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"),
                     QStringLiteral("/org/freedesktop/login1")}) {}
