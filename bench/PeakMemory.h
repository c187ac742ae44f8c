// The process's resident memory as /proc reports it, for benchmarks that
// measure the growth of the peak beside an allowance.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
inline int64_t StatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    return 0;
}

// Starts the peak resident size afresh from the present size.
inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
