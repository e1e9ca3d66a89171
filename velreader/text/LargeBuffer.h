#pragma once

#include <QByteArray>

// An uninitialised byte array of `size` bytes for a whole book. Large ones ask
// the kernel for huge pages, so that filling tens of megabytes costs a few
// dozen page faults instead of thousands.
QByteArray makeLargeBuffer(qsizetype size);
