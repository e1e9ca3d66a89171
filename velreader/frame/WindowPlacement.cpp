/*
 * Keeps the main window's geometry and pane state as base 64 text in an ini file and puts them
 * back. restore() reads the frame rectangle out of the geometry blob itself, so that a place out
 * of reach is turned down before Qt moves the window. The pane state is applied after the
 * geometry, whether or not that was used.
 */
#include "velreader/frame/WindowPlacement.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>

#include "shared/platform/IniFile.h"
#include "velreader/rack/ReaderSection.h"

namespace {

const QString kGeometry = QStringLiteral("WindowGeometry");
const QString kState = QStringLiteral("WindowState");

// The first fields of QWidget::saveGeometry's blob, kept stable by Qt for
// restoring old blobs: a magic number, the format's version, then the frame
// rectangle.
constexpr quint32 kGeometryMagic = 0x1D9D0CB;

QByteArray decoded(const velmora::platform::IniFile& settings, const QString& key) {
    return QByteArray::fromBase64(settings.value(kReaderSection, key).toLatin1());
}

}  // namespace

velmora::platform::WriteResult WindowPlacement::store(const QString& settingsPath,
                                                      const QMainWindow& window) {
    velmora::platform::IniFile settings(settingsPath);
    settings.setValue(kReaderSection, kGeometry,
                      QString::fromLatin1(window.saveGeometry().toBase64()));
    settings.setValue(kReaderSection, kState, QString::fromLatin1(window.saveState().toBase64()));
    return settings.save();
}

bool WindowPlacement::restore(const QString& settingsPath, QMainWindow& window) {
    const velmora::platform::IniFile settings(settingsPath);
    const QByteArray geometry = decoded(settings, kGeometry);
    const std::optional<QRect> rect = frameRect(geometry);
    // The order of the tests matters: restoreGeometry runs only once the rectangle was read and
    // found reachable, so a refused blob leaves the window as it was.
    const bool placed = rect && onSomeScreen(*rect) && window.restoreGeometry(geometry);
    // The panes' layout does not depend on the screens.
    if (const QByteArray state = decoded(settings, kState); !state.isEmpty()) {
        window.restoreState(state);
    }
    return placed;
}

std::optional<QRect> WindowPlacement::frameRect(const QByteArray& geometry) {
    QDataStream in(geometry);
    // saveGeometry writes with this stream version; another could read the fields differently.
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    in >> magic >> major >> minor >> frame;
    // An empty or cut-off blob shows up as a bad stream status, not as an exception.
    if (in.status() != QDataStream::Ok || magic != kGeometryMagic || !frame.isValid()) {
        return std::nullopt;
    }
    return frame;
}

// Each screen is tested alone; parts lying on two screens are not added up. A window of 1200 by
// 800 with 60 pixels of its width on a screen fails, as 60 is below 100, while one only 80 wide
// passes when all 80 show.
bool WindowPlacement::onSomeScreen(const QRect& rect) {
    // Enough of the window to take hold of and drag back.
    const QSize reachable(std::min(rect.width(), 100), std::min(rect.height(), 40));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(rect);
        if (shown.width() >= reachable.width() && shown.height() >= reachable.height()) {
            return true;
        }
    }
    return false;
}
