#pragma once

#include <QByteArray>
#include <QtGlobal>

// Shared by the reader's benchmarks.
namespace velmora::bench {

// A novel of about 50 MB of UTF-8 with CR LF line ends: 5,000 chapters of
// paragraphs, mixed with lines that look like titles but are not. The same
// book on every run.
QByteArray makeNovel();

// A novel of about 35 MB of UTF-8 with LF line ends and no title line at all:
// the whole book is one chapter. The same book on every run.
QByteArray makeUntitledNovel();

// A size figure of this process from /proc/self/status ("VmRSS", "VmHWM"), in
// bytes; 0 when it cannot be read.
qint64 statusField(const char* name);

}  // namespace velmora::bench
