#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::audio
{

// Processing statistics of one hosted insert.
struct ExternalPluginProcessMetricEntry
{
    std::uint64_t processCalls { 0 };
    double averageProcessMs { 0.0 };
    double maximumProcessMs { 0.0 };
    std::int32_t maximumProcessBlockSize { 0 }; // block size of the longest call
    std::string effectId;
    std::string pluginName;               // the plug-in's display name
    std::uint64_t nonFiniteSamples { 0 }; // of its output that were not finite, replaced by silence

    bool operator==(const ExternalPluginProcessMetricEntry&) const = default;
};

// Totals over all hosted inserts, with one entry per insert that has processed at least once.
struct ExternalPluginProcessMetrics
{
    std::uint64_t processCalls { 0 };
    double averageProcessMs { 0.0 }; // total time / total calls; 0 without calls
    double maximumProcessMs { 0.0 };
    std::int32_t maximumProcessBlockSize { 0 }; // of the insert with the longest call
    std::string maximumEffectId;
    std::string maximumPluginName;
    std::vector<ExternalPluginProcessMetricEntry> entries;
    std::uint64_t nonFiniteSamples { 0 }; // the entries' total

    bool operator==(const ExternalPluginProcessMetrics&) const = default;
};

} // namespace nolk::audio
