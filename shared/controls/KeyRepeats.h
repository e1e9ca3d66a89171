#pragma once

#include <QtGlobal>

class QKeyEvent;

namespace velmora::controls {

// Tells the repeats of a held key from fresh presses. The X server repeats a
// held key as a release and a press with one timestamp, which Qt marks as
// auto-repeated when it finds the press queued behind the release; when the
// two reach a busy program apart it marks neither. So a press with the
// timestamp of the last release of the same key is a repeat too.
class KeyRepeats final {
public:
    // The same physical key on press and release, whatever the modifiers make of it.
    static quint32 identity(const QKeyEvent& key);

    // Call with every press and release of the keys watched, in order.
    bool isRepeat(const QKeyEvent& key);

private:
    quint32 m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};

}  // namespace velmora::controls
