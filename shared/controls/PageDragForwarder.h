#pragma once

#include <QObject>

#include "shared/controls/WindowDragger.h"

class QWidget;

namespace velmora::controls {

// Lets the user drag the window a page sits in by pressing the left button on
// the page's own surface (not on its controls). install() makes the page the
// forwarder's parent.
class PageDragForwarder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageDragForwarder)

public:
    static PageDragForwarder* install(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PageDragForwarder(QWidget* page);

    QWidget* m_page;
    WindowDragger m_dragger;
};

}  // namespace velmora::controls
