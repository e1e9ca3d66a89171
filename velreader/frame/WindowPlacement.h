#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

#include "shared/platform/AtomicFile.h"

class QMainWindow;

// The main window's size, place and pane layout in the per-user settings,
// section [velReader], keys WindowGeometry and WindowState (Qt's own blobs in
// base 64). A stored place that lies on no screen now is not used: the window
// keeps the size and place it was given, and gets the stored pane layout.
class WindowPlacement final {
public:
    static velmora::platform::WriteResult store(const QString& settingsPath,
                                                const QMainWindow& window);
    // Gives `window` the stored place and pane layout; false when no stored
    // place was used.
    static bool restore(const QString& settingsPath, QMainWindow& window);

    // The outer rectangle a geometry blob of QWidget::saveGeometry holds.
    static std::optional<QRect> frameRect(const QByteArray& geometry);
    // Enough of `rect` to take hold of lies on one of the screens.
    static bool onSomeScreen(const QRect& rect);
};
