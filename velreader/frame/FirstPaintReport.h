#pragma once

class CVelReaderView;

// Start-up figures for measuring scripts: with VELMORA_REPORT_FIRST_PAINT=1
// the program prints one line to standard output when the reading view first
// draws a book, telling how long after the process started that was (and the
// monotonic clock then, for a caller that took its own start time), the
// processor time used so far and the resident memory split into anonymous and file-backed pages.
namespace FirstPaintReport {

bool wanted();
void watch(CVelReaderView& view);

}  // namespace FirstPaintReport
