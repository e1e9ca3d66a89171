#pragma once

#include <QString>

#include "shared/platform/AtomicFile.h"
#include "velreader/view/ReadingStyle.h"

// The reading view's style in the per-user settings, section [velReader]:
// FontSize, ColorScheme (0 classic, 1 sepia, 2 night), LineSpacing (per
// cent) and FontFamily (absent for the classic face). Missing or out-of-range values give the
// defaults or the nearest allowed value.
class ReadingSettings final {
public:
    static ReadingStyle load(const QString& settingsPath);
    static velmora::platform::WriteResult store(const QString& settingsPath,
                                                const ReadingStyle& style);
};
