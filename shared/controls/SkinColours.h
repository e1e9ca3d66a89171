#pragma once

class QWidget;

namespace velmora::controls {

// The skin's colour handler for a dialog or tab page and everything on it,
// now and later: the skin's background; labels, check boxes, radio buttons,
// group boxes and read-only edits in the label colour; editable edits in the
// edit colour (magenta); every other control (date-time and number fields, text browsers
// showing pages) keeps its own colours.
// A widget that sets a style sheet of its own appends to the one set here.
void applySkinColours(QWidget* widget);

}  // namespace velmora::controls
