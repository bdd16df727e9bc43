#pragma once

#include <cstdint>

namespace nolk::project
{

// What an imported portable archive may hold. An archive comes from outside, so its entries
// are counted and sized before anything is written, and each entry is held to the size it
// declares while it is written out. What one import writes is also held to the archive's own
// size: whoever accepted a package of that size (the phone link asks its user about it)
// does not get many times more on the disk. Honest audio deflates little, so the bound is
// far above what real packages unpack to; the writer stores entries uncompressed rather than
// pass it.
struct PortableArchiveLimits
{
    static constexpr int defaultEntryCount = 10000;
    static constexpr std::int64_t defaultEntryBytes = std::int64_t { 2 } << 30;        // 2 GiB
    static constexpr std::int64_t defaultTotalBytes = std::int64_t { 16 } << 30;       // 16 GiB
    static constexpr std::int64_t defaultCentralDirectoryBytes = std::int64_t { 16 } << 20; // 16 MiB
    static constexpr std::int64_t defaultExpansion = 4;
    static constexpr std::int64_t defaultExpansionMarginBytes = std::int64_t { 64 } << 20;  // 64 MiB

    int maximumEntryCount { defaultEntryCount };
    std::int64_t maximumEntryBytes { defaultEntryBytes };
    std::int64_t maximumTotalBytes { defaultTotalBytes };
    // The zip reader loads the archive's directory of entries whole.
    std::int64_t maximumCentralDirectoryBytes { defaultCentralDirectoryBytes };
    // The files an import writes come to at most the archive's size times this, plus the
    // margin.
    std::int64_t maximumExpansion { defaultExpansion };
    std::int64_t expansionMarginBytes { defaultExpansionMarginBytes };
};

} // namespace nolk::project
