#pragma once

namespace velmora::bench {

// Points every page of the maker's server (both programs' site roots in the
// private profiles) at a port on 127.0.0.1 that nothing listens on, so the
// web panels give up at once and show their built-in pages.
void pointServerPagesAtClosedPort();

}  // namespace velmora::bench
