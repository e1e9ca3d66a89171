#pragma once

#include <QIcon>
#include <QStyle>

// The application style's standard icons, made once per process and shared by
// every widget that shows them. The style decodes every size of an icon as
// soon as it makes one, so each icon asks the style for its images only when
// it is first measured or drawn; icons that are never shown cost nothing.
// The icon is the one of the style in use at that moment, as if the widget had
// asked the style itself.
class StandardIcons final {
public:
    StandardIcons() = delete;

    static QIcon get(QStyle::StandardPixmap which);
};
