#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace velmora::controls {

// Runs `dialog` modal to the window it belongs to (its parent's window) and
// returns its result. Only that window and the windows it belongs to wait:
// reminder windows, the missed-task window and every other top-level window
// stay usable, as with a dialog owned by a window on other desktops. A dialog
// without a parent blocks no other window.
int execOwnedModal(QDialog& dialog);

// An existing file chosen in a dialog owned by `parent`'s window; empty on
// Cancel. `filter` as QFileDialog takes it.
QString chooseOpenFile(QWidget* parent, const QString& filter, const QString& folder = QString());

// A file name to write, chosen in a dialog owned by `parent`'s window; empty on
// Cancel. The dialog asks before an existing file is replaced; `suffix` (no
// dot) is added to a name typed without one.
QString chooseSaveFile(QWidget* parent, const QString& filter, const QString& suffix,
                       const QString& folder = QString());

}  // namespace velmora::controls
