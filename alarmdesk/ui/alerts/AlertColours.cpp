#include "alarmdesk/ui/alerts/AlertColours.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>
#include <span>

namespace alertcolours {

namespace {

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive,
                                            QPalette::Disabled};
constexpr QPalette::ColorRole kBackgroundRoles[] = {QPalette::Window};
// What a style sheet's "color" sets.
constexpr QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::Text,
                                              QPalette::ButtonText};

// `palette` with the application's brushes of `roles` for `widget`, set
// explicitly so that they are not taken from the parent.
QPalette withApplicationBrushes(const QWidget* widget, QPalette palette,
                                std::span<const QPalette::ColorRole> roles) {
    const QPalette natural = QApplication::palette(widget);
    for (QPalette::ColorGroup group : kGroups) {
        for (QPalette::ColorRole role : roles) {
            palette.setBrush(group, role, natural.brush(group, role));
        }
    }
    return palette;
}

}  // namespace

void useApplicationPalette(QWidget* control) {
    // The window's palette sets only its background.
    control->setPalette(withApplicationBrushes(control, control->palette(), kBackgroundRoles));
}

void useApplicationPalette(QWidget* control, const QColor& text) {
    QPalette palette = withApplicationBrushes(control, control->palette(), kBackgroundRoles);
    for (QPalette::ColorRole role : kTextRoles) {
        palette.setColor(role, text);
    }
    control->setPalette(palette);
    for (QWidget* part : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        part->setPalette(withApplicationBrushes(part, part->palette(), kTextRoles));
    }
}

}  // namespace alertcolours
