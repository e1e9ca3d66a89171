/*
 * Looks up one kB figure in the process's status file by its line prefix.
 */
#include "bench/support/ProcStatus.h"

#include <fstream>
#include <string>

namespace velmora::bench {

qint64 statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            // stoll skips the leading blanks and stops before the unit: 2048 kB gives 2097152.
            return std::stoll(line.substr(prefix.size())) * 1024;
        }
    }
    return 0;
}

}  // namespace velmora::bench
