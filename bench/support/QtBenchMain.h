#pragma once

#include <functional>

namespace velmora::bench {

// Runs `release` after the benchmarks, while the application object still
// exists: windows and other Qt objects a benchmark keeps between runs must be
// gone before it. Releases run in the reverse order of registration.
void releaseBeforeExit(std::function<void()> release);

}  // namespace velmora::bench
