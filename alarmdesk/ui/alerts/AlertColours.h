#pragma once

class QColor;
class QWidget;

// The alert window's text colours, given through palettes instead of the
// skin's style sheet. Fifty alerts may open at once after a sleep, and a style
// sheet on the window makes every control match its rules when polished and
// draw through the style sheet style; palettes cost next to nothing.
//
// The result looks as it did under the style sheet: a control of a window
// with a style sheet takes the application's palette, not the window's (whose
// background is the skin's white), and a "color" rule recolours the control's
// own text only, never its parts (an edit's scroll bars).
namespace alertcolours {

// `control`, a direct child of the window, keeps the application's brushes.
void useApplicationPalette(QWidget* control);
// The same, with the control's text in `text`.
void useApplicationPalette(QWidget* control, const QColor& text);

}  // namespace alertcolours
