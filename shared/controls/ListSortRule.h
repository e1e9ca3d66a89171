#pragma once

#include <QString>

namespace velmora::controls {

// Orders two cell texts of a list column: negative, zero or positive.
// - Texts made only of digits and "." (an empty text counts) compare as numbers,
//   read up to the second "." ("10.5" after "9").
// - Texts of the form dd/dd/dddd compare by the year, then the middle pair,
//   then the first pair ("01/02/2014" before "01/01/2015").
// - Anything else compares with the user's locale.
int compareListTexts(const QString& s1, const QString& s2);

}  // namespace velmora::controls
