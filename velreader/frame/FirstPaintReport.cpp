#include "velreader/frame/FirstPaintReport.h"

#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "velreader/view/CVelReaderView.h"

namespace {

double clockMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Milliseconds since the kernel started this process (field 22 of
// /proc/self/stat counts clock ticks since boot); -1 when unknown.
double msSinceProcessStart() {
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray stat = file.readAll();
    // The command name in parentheses may hold blanks: count after it.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTime = 22 - 3;  // fields 1 and 2 are before the cut
    if (fields.size() <= kStartTime) {
        return -1;
    }
    const double ticks = fields.at(kStartTime).toDouble();
    return clockMs(CLOCK_BOOTTIME) - ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Processor time of this process so far (user and system), which a loaded
// machine stretches less than the time on the clock.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A field of /proc/self/status in kB, or -1.
long statusKb(const char* name) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

}  // namespace

bool FirstPaintReport::wanted() {
    return qEnvironmentVariableIntValue("VELMORA_REPORT_FIRST_PAINT") == 1;
}

void FirstPaintReport::watch(CVelReaderView& view) {
    view.callAfterBookPainted([] {
        std::printf(
            "velReader first paint: %.0f ms after start, monotonic %.3f ms, "
            "cpu %.0f ms, RssAnon %ld kB, RssFile %ld kB, RssShmem %ld kB\n",
            msSinceProcessStart(), clockMs(CLOCK_MONOTONIC), cpuMs(), statusKb("RssAnon"),
            statusKb("RssFile"), statusKb("RssShmem"));
        std::fflush(stdout);
    });
}
