/*
 * Builds the health snapshot from three places: the engine's own counters, the values the caller
 * passes in Sources, and the metrics of the hosted plug-ins. Times are counted in whole
 * microseconds and reported in milliseconds. Nothing is locked around the counter reads here, so
 * rendering can go on between two of them.
 */
#include "audio/engine/AudioEngineHealth.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"

#include <utility>

namespace nolk::audio
{

namespace
{
double healthMillisecondsOf(std::uint64_t micros) noexcept
{
    return static_cast<double>(micros) / 1000.0;
}
} // namespace

AudioEngineHealthSnapshot AudioEngineHealth::snapshot(const Sources& sources) const
{
    AudioEngineHealthSnapshot health;
    health.callbackBlocks = counters.callbackCount.load(relaxed);
    // Misses are the silent blocks; callbacks that ran past their deadline are reported separately
    // in the next field.
    health.callbackMisses = counters.silentBlockCount.load(relaxed);
    health.callbackDeadlineMisses = counters.deadlineMissCount.load(relaxed);
    health.commandQueueOverflows = counters.droppedAudioCommandCount.load(relaxed);
    health.voiceExhaustions = counters.voiceExhaustionCount.load(relaxed);
    health.schedulerOverflows = sources.schedulerOverflows;
    health.insertLockSkips = counters.externalInsertLockSkipCount.load(relaxed);
    health.actualCallbackBlockSize = counters.lastCallbackBlockSize.load(relaxed);
    health.callbackDeadlineMs = healthMillisecondsOf(counters.lastBlockDeadlineMicros.load(relaxed));
    health.callbackLastMs = healthMillisecondsOf(counters.lastCallbackMicros.load(relaxed));
    // Total and count are loaded separately, so a callback finishing between the two loads can
    // shift the average slightly.
    const auto totalMicros = counters.totalCallbackMicros.load(relaxed);
    const auto timedCallbacks = counters.timedCallbackCount.load(relaxed);
    // Guards the division before the first timed callback, when the field keeps its initial value.
    // Example: 30000 microseconds over 4 callbacks gives 7500, reported as 7.5 ms.
    if (timedCallbacks > 0)
        health.callbackAverageMs = static_cast<double>(totalMicros) / static_cast<double>(timedCallbacks) / 1000.0;
    health.callbackMaximumMs = healthMillisecondsOf(counters.maxCallbackMicros.load(relaxed));
    health.renderAheadUnderruns = counters.renderAheadUnderruns.load(relaxed);
    health.renderAheadBlocksRendered = counters.renderAheadBlocksRendered.load(relaxed);
    health.renderAheadBlocksConsumed = counters.renderAheadBlocksConsumed.load(relaxed);
    health.renderAheadFifoSamples = sources.renderAheadFifoFrames;
    health.renderAheadFifoCapacitySamples = AudioEngineHealthSnapshot::renderAheadFifoCapacity;
    // Multiplying by 100.0 first makes the arithmetic floating point, so a partly filled FIFO is
    // not rounded down to 0; a quarter full gives 25.
    health.renderAheadFifoFillPercent =
        health.renderAheadFifoSamples * 100.0 / AudioEngineHealthSnapshot::renderAheadFifoCapacity;
    health.renderAheadProcessBlockSize = sources.renderAheadProcessBlockSize;
    // Without a plug-in processor, the plug-in fields keep the snapshot's initial values.
    if (sources.externalPlugins != nullptr)
    {
        // A local copy that is not const, so its strings and entries can be moved into the
        // snapshot below instead of copied again.
        auto metrics = sources.externalPlugins->externalPluginProcessMetrics();
        health.externalPluginProcessCalls = metrics.processCalls;
        health.externalPluginProcessAverageMs = metrics.averageProcessMs;
        health.externalPluginProcessMaximumMs = metrics.maximumProcessMs;
        health.externalPluginProcessMaximumBlockSize = metrics.maximumProcessBlockSize;
        health.externalPluginProcessMaximumEffectId = std::move(metrics.maximumEffectId);
        health.externalPluginProcessMaximumPluginName = std::move(metrics.maximumPluginName);
        health.externalPlugins = std::move(metrics.entries);
        health.externalPluginNonFiniteSamples = metrics.nonFiniteSamples;
    }
    health.maxEventsSeen = counters.maxScheduledEventsSeen.load(relaxed);
    health.nonFiniteSamplesReplaced = counters.nonFiniteSampleCount.load(relaxed);
    health.nonFiniteEffectResets = counters.nonFiniteEffectResetCount.load(relaxed);
    return health;
}

void AudioEngineHealth::resetPerformance(ExternalPluginInsertProcessor* externalPlugins)
{
    // The plug-in timing is kept by the processor rather than in these counters, so it needs its
    // own reset; null skips that part.
    counters.resetPerformance();
    if (externalPlugins != nullptr)
        externalPlugins->resetExternalPluginProcessMetrics();
}

} // namespace nolk::audio
