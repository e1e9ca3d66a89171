/*
 * Remembers the last release and compares each later press with it.
 */
#include "shared/controls/KeyRepeats.h"

#include <QKeyEvent>

namespace velmora::controls {

quint32 KeyRepeats::identity(const QKeyEvent& key) {
    // A scan code of 0 means the event carries none, so the Qt key code stands in.
    return key.nativeScanCode() != 0 ? key.nativeScanCode() : quint32(key.key());
}

bool KeyRepeats::isRepeat(const QKeyEvent& key) {
    if (key.isAutoRepeat()) {
        return true;
    }
    // After a release stamped 5000, a press of the same key at 5000 is a repeat and one at 5030 is
    // fresh.
    if (key.type() == QEvent::KeyRelease) {
        m_releasedKey = identity(key);
        m_releasedAt = key.timestamp();
        return false;
    }
    // Synthetic events may carry no time at all.
    return key.timestamp() != 0 && key.timestamp() == m_releasedAt &&
           identity(key) == m_releasedKey;
}

}  // namespace velmora::controls
