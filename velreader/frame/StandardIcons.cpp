#include "velreader/frame/StandardIcons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>

namespace {

// Stands for one standard icon and fetches it from the style on first need.
class StyleIconEngine final : public QIconEngine {
public:
    explicit StyleIconEngine(QStyle::StandardPixmap which) : m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        resolved().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    // QIcon has applied the device pixel ratio to `size` already; the style's
    // icon is asked at ratio 1 so that it is not applied twice.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return resolved().pixmap(size, 1.0, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // At ratio 1 the style's icon answers as asked. Above it, the one
        // public way that does not apply the ratio again is the image itself.
        if (!(qApp->devicePixelRatio() > 1.0)) {
            return resolved().actualSize(size, mode, state);
        }
        return pixmap(size, mode, state).size();
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return resolved().availableSizes(mode, state);
    }

    // Every standard icon has images (the style falls back to its own), so
    // answering this needs no decoding.
    bool isNull() override { return false; }

    QString key() const override { return QStringLiteral("velmora.StyleIconEngine"); }

    QIconEngine* clone() const override { return new StyleIconEngine(*this); }

private:
    const QIcon& resolved() {
        if (m_icon.isNull()) {
            m_icon = QApplication::style()->standardIcon(m_which);
        }
        return m_icon;
    }

    QStyle::StandardPixmap m_which;
    QIcon m_icon;
};

}  // namespace

QIcon StandardIcons::get(QStyle::StandardPixmap which) {
    static QHash<int, QIcon> icons;
    if (icons.isEmpty()) {
        // Pixmaps must not outlive the application.
        qAddPostRoutine([] { icons.clear(); });
    }
    auto found = icons.find(which);
    if (found == icons.end()) {
        found = icons.insert(which, QIcon(new StyleIconEngine(which)));
    }
    return *found;
}
