#pragma once

#include <QString>

namespace velmora::test {

// Points HOME and the XDG folders of this process at a private temporary folder,
// so no test reads or writes the user's files, and the programs' pages at this
// machine. Called once by the test main before any Qt object exists.
void isolateUserFolders();

// The private folder that HOME points at.
QString isolatedHome();

}  // namespace velmora::test
