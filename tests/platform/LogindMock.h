#pragma once

#include "SystemBusMock.h"

// python-dbusmock's logind on a private bus; see SystemBusMock.
class LogindMock final : public SystemBusMock {
public:
    LogindMock();
};
