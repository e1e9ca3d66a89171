#include "shared/controls/SkinPalette.h"

namespace velmora::controls {

const SkinPalette& SkinPalette::skin() {
    static const SkinPalette palette;
    return palette;
}

}  // namespace velmora::controls
