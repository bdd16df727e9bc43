// The engine's health counters gathered into one value. Each counter is loaded on its own while
// the audio thread may go on counting, so the fields are not one consistent set.

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

double millisecondsOf(std::uint64_t micros) noexcept
{
    return static_cast<double>(micros) / 1000.0;
}
} // namespace

static_assert(RenderAheadFifo::capacity == AudioEngineHealthSnapshot::renderAheadFifoCapacity);

AudioEngineHealthSnapshot PadAuditionEngine::getAudioEngineHealthSnapshot() const
{
    AudioEngineHealthSnapshot health;
    health.callbackBlocks = diagnostics.callbackCount.load(relaxed);
    health.callbackMisses = diagnostics.silentBlockCount.load(relaxed);
    health.callbackDeadlineMisses = diagnostics.deadlineMissCount.load(relaxed);
    health.commandQueueOverflows = diagnostics.droppedAudioCommandCount.load(relaxed);
    health.voiceExhaustions = diagnostics.voiceExhaustionCount.load(relaxed);
    health.schedulerOverflows = getSequencerSchedulerOverflowCount();
    health.insertLockSkips = diagnostics.externalInsertLockSkipCount.load(relaxed);
    health.actualCallbackBlockSize = diagnostics.lastCallbackBlockSize.load(relaxed);
    health.callbackDeadlineMs = millisecondsOf(diagnostics.lastBlockDeadlineMicros.load(relaxed));
    health.callbackLastMs = millisecondsOf(diagnostics.lastCallbackMicros.load(relaxed));
    const auto totalMicros = diagnostics.totalCallbackMicros.load(relaxed);
    const auto timedCallbacks = diagnostics.timedCallbackCount.load(relaxed);
    if (timedCallbacks > 0)
        health.callbackAverageMs = static_cast<double>(totalMicros) / static_cast<double>(timedCallbacks) / 1000.0;
    health.callbackMaximumMs = millisecondsOf(diagnostics.maxCallbackMicros.load(relaxed));
    health.renderAheadUnderruns = diagnostics.renderAheadUnderruns.load(relaxed);
    health.renderAheadBlocksRendered = diagnostics.renderAheadBlocksRendered.load(relaxed);
    health.renderAheadBlocksConsumed = diagnostics.renderAheadBlocksConsumed.load(relaxed);
    health.renderAheadFifoSamples = renderAheadFifo.readyFrames();
    health.renderAheadFifoCapacitySamples = AudioEngineHealthSnapshot::renderAheadFifoCapacity;
    health.renderAheadFifoFillPercent =
        health.renderAheadFifoSamples * 100.0 / AudioEngineHealthSnapshot::renderAheadFifoCapacity;
    health.renderAheadProcessBlockSize = renderAheadProcessBlockSize.load();
    if (const auto* processor = externalPluginInsertProcessor())
    {
        auto metrics = processor->externalPluginProcessMetrics();
        health.externalPluginProcessCalls = metrics.processCalls;
        health.externalPluginProcessAverageMs = metrics.averageProcessMs;
        health.externalPluginProcessMaximumMs = metrics.maximumProcessMs;
        health.externalPluginProcessMaximumBlockSize = metrics.maximumProcessBlockSize;
        health.externalPluginProcessMaximumEffectId = std::move(metrics.maximumEffectId);
        health.externalPluginProcessMaximumPluginName = std::move(metrics.maximumPluginName);
        health.externalPlugins = std::move(metrics.entries);
    }
    health.maxEventsSeen = diagnostics.maxScheduledEventsSeen.load(relaxed);
    return health;
}

std::uint64_t PadAuditionEngine::getSequencerSchedulerOverflowCount() const noexcept
{
    return playbackScheduler.getOverflowCount();
}

void PadAuditionEngine::resetAudioPerformanceDiagnostics()
{
    diagnostics.resetPerformance();
    if (auto* processor = externalPluginInsertProcessor())
        processor->resetExternalPluginProcessMetrics();
}

} // namespace nolk::audio
