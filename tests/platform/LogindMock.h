#pragma once

#include "SystemBusMock.h"

// python-dbusmock's logind on a private bus; see SystemBusMock.
class LogindMock final : public SystemBusMock {
public:
    LogindMock();

    // From now on logind answers `method` of its manager (arguments of D-Bus
    // `signature`) with an access-denied error, as after a refused
    // authorisation. True when the mock took the change.
    bool refuse(const QString& method, const QString& signature) const;
};
