#pragma once

#include <QObject>

#include "shared/controls/KeyRepeats.h"

namespace velmora::controls {

// Drops the auto-repeats of Esc, Enter and Return sent to any dialog, so that
// a key held down (since before the dialog opened, or on another window)
// neither closes nor confirms it: only a fresh press does. One filter serves
// the whole application.
class HeldKeyFilter final : public QObject {
    Q_DISABLE_COPY_MOVE(HeldKeyFilter)

public:
    // Installs the filter on the application once; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HeldKeyFilter(QObject* parent) : QObject(parent) {}

    KeyRepeats m_repeats;
};

}  // namespace velmora::controls
