#pragma once

#include <cstdint>

namespace nolk::project
{

// What an imported portable archive may hold. An archive comes from outside, so its entries
// are counted and sized before anything is written, and each entry is held to the size it
// declares while it is written out.
struct PortableArchiveLimits
{
    static constexpr int defaultEntryCount = 10000;
    static constexpr std::int64_t defaultEntryBytes = std::int64_t { 2 } << 30;        // 2 GiB
    static constexpr std::int64_t defaultTotalBytes = std::int64_t { 16 } << 30;       // 16 GiB
    static constexpr std::int64_t defaultCentralDirectoryBytes = std::int64_t { 16 } << 20; // 16 MiB

    int maximumEntryCount { defaultEntryCount };
    std::int64_t maximumEntryBytes { defaultEntryBytes };
    std::int64_t maximumTotalBytes { defaultTotalBytes };
    // The zip reader loads the archive's directory of entries whole.
    std::int64_t maximumCentralDirectoryBytes { defaultCentralDirectoryBytes };
};

} // namespace nolk::project
