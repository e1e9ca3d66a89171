#pragma once

namespace velmora::controls {

// Registers the pictures of the controls. The library is static, so its
// resources are linked in only when some code refers to them; every control
// that loads a picture calls this first. Safe to call any number of times.
void ensureControlResources();

}  // namespace velmora::controls
