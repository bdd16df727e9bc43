#pragma once

// The process's peak resident memory, as the kernel counts it (Linux).
#include <malloc.h>

#include <fstream>
#include <string>

namespace nolk::bench
{

// Lets the kernel start counting the peak resident memory afresh.
inline void resetPeakResidentMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A figure of /proc/self/status given in kB ("VmHWM:", "VmRSS:"), in MiB.
inline double statusMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0.0;
}

inline double peakResidentMiB()
{
    return statusMiB("VmHWM:");
}

// The resident memory now, after the allocator gave back what it could: what the process holds.
inline double residentMiBAfterTrim()
{
    malloc_trim(0);
    return statusMiB("VmRSS:");
}

} // namespace nolk::bench
