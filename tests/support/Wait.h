#pragma once

#include <functional>

namespace velmora::test {

// Runs the event loop until `condition` holds or `timeoutMs` has passed, and
// says whether it held. Unlike QtTest's QTRY_* macros this reports to the
// caller, so a GoogleTest body can ASSERT_TRUE on it.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for `ms` milliseconds.
void spinFor(int ms);

}  // namespace velmora::test
