#pragma once

#include <QPushButton>

namespace velmora::controls {

// The push button of the skinned dialogs and pages: the standard button, kept
// as its own class so that the skin can style all of them together.
class CButtonEx final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CButtonEx)

public:
    using QPushButton::QPushButton;
};

}  // namespace velmora::controls
