#pragma once

#include <QtGlobal>

namespace velmora::bench {

// A size figure of this process from /proc/self/status ("VmRSS", "VmHWM"), in
// bytes; 0 when it cannot be read.
qint64 statusField(const char* name);

}  // namespace velmora::bench
