#pragma once

#include <QFile>
#include <QString>

namespace velmora::test {

// Whether this process has a shared library whose file name starts with
// `name` (e.g. "libopencc.so") mapped now.
inline bool isLibraryMapped(const QString& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    return QString::fromLocal8Bit(maps.readAll()).contains(u'/' + name);
}

}  // namespace velmora::test
