#pragma once

// The process's peak resident memory, as the kernel counts it (Linux).
#include <fstream>
#include <string>

namespace nolk::bench
{

// Lets the kernel start counting the peak resident memory afresh.
inline void resetPeakResidentMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

} // namespace nolk::bench
