#pragma once

#include <QAbstractButton>

namespace velmora::controls {

// Stands over one caption button that ClxDialog paints, so that the button
// takes the keyboard focus (Tab, then Space presses it) and screen readers
// list it as a push button with its name. The mouse passes through to the
// dialog, which keeps drawing and hit-testing the button itself; this widget
// draws only its focus frame.
class CaptionKeyButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionKeyButton)

public:
    CaptionKeyButton(const QString& name, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora::controls
