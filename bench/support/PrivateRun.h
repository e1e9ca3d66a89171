#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace velmora::bench {

// The environment of a program a benchmark starts in folders of its own:
// HOME and the XDG folders inside `root` (made, the runtime one private to
// the user), the offscreen platform and no session bus.
QProcessEnvironment privateEnvironment(const QString& root);

}  // namespace velmora::bench
