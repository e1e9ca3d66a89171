#include "shared/controls/ControlResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside of any namespace.
static void initControlResources() {
    Q_INIT_RESOURCE(controls);
}

namespace velmora::controls {

void ensureControlResources() {
    static const bool done = [] {
        initControlResources();
        return true;
    }();
    Q_UNUSED(done);
}

}  // namespace velmora::controls
