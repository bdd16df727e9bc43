#pragma once

#include "audio/engine/ExternalPluginProcessMetrics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::audio
{

// The engine's health counters gathered at one moment, for the audio watchdog, the diagnostics
// log, the support bundle and the logs of offline renders. Counters are totals since the last
// reset unless noted; the field names are the keys under which they are written out.
struct AudioEngineHealthSnapshot
{
    static constexpr std::int32_t renderAheadFifoCapacity = 32768;

    std::uint64_t callbackBlocks { 0 };
    std::uint64_t callbackMisses { 0 };         // answered with silence
    std::uint64_t callbackDeadlineMisses { 0 }; // took longer than the block lasts
    std::uint64_t commandQueueOverflows { 0 };
    std::uint64_t voiceExhaustions { 0 };
    std::uint64_t schedulerOverflows { 0 };
    std::uint64_t insertLockSkips { 0 };
    std::int32_t actualCallbackBlockSize { 0 }; // of the last callback
    double callbackDeadlineMs { 0.0 };          // audio duration of the last block
    double callbackLastMs { 0.0 };
    double callbackAverageMs { 0.0 };
    double callbackMaximumMs { 0.0 };
    std::uint64_t renderAheadUnderruns { 0 };
    std::uint64_t renderAheadBlocksRendered { 0 };
    std::uint64_t renderAheadBlocksConsumed { 0 };
    std::int32_t renderAheadFifoSamples { 0 }; // ready at the moment of the call
    std::int32_t renderAheadFifoCapacitySamples { renderAheadFifoCapacity };
    double renderAheadFifoFillPercent { 0.0 };
    std::int32_t renderAheadProcessBlockSize { 0 };
    std::uint64_t externalPluginProcessCalls { 0 };
    double externalPluginProcessAverageMs { 0.0 };
    double externalPluginProcessMaximumMs { 0.0 };
    std::int32_t externalPluginProcessMaximumBlockSize { 0 };
    std::string externalPluginProcessMaximumEffectId;
    std::string externalPluginProcessMaximumPluginName;
    std::vector<ExternalPluginProcessMetricEntry> externalPlugins;
    std::int32_t maxEventsSeen { 0 }; // the most scheduled events in one block
    // Samples that were not numbers or infinite: replaced by silence in the engine (before the
    // live effects and at the output stage) and at the hosted plug-ins' outputs, and the
    // built-in effects that reset themselves after one reached their state. The meters cannot
    // show such a fault; these do.
    std::uint64_t nonFiniteSamplesReplaced { 0 };
    std::uint64_t nonFiniteEffectResets { 0 };
    std::uint64_t externalPluginNonFiniteSamples { 0 };

    bool operator==(const AudioEngineHealthSnapshot&) const = default;
};

} // namespace nolk::audio
