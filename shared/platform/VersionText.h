#pragma once

#include <QString>

namespace velmora::platform {

// What `PROGRAM --version` prints, as GNU programs do: the program, the
// package and the version on the first line ("alarmdesk (Velmora) 1.0.0.0"),
// then the copyright and the licence.
QString versionText(const QString& program);

}  // namespace velmora::platform
