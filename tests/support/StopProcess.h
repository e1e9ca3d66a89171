#pragma once

#include <QProcess>

namespace velmora::test {

// Asks a helper process to end, and kills it when it has not within 5 s.
inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace velmora::test
