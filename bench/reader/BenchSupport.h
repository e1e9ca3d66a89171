#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "bench/support/ProcStatus.h"

// Shared by the reader's benchmarks.
namespace velmora::bench {

// A novel of about `bytes` (50 MB unless told) of UTF-8 with CR LF line ends:
// chapters of 10 kB of paragraphs (5,000 of them in 50 MB), mixed with lines
// that look like titles but are not. The same book on every run.
QByteArray makeNovel(qsizetype bytes = 50 * 1000 * 1000);

// A novel of about 35 MB of UTF-8 with LF line ends and no title line at all:
// the whole book is one chapter. The same book on every run.
QByteArray makeUntitledNovel();

}  // namespace velmora::bench
