#pragma once

#include "audio/engine/AudioEngineDiagnostics.h"
#include "audio/engine/AudioEngineHealthSnapshot.h"

#include <atomic>
#include <cstdint>

namespace nolk::audio
{

class ExternalPluginInsertProcessor;

// The engine's health counters: the rendering threads count into them, any thread reads them
// as one snapshot. Counting is one relaxed atomic step and never blocks.
class AudioEngineHealth
{
public:
    // What the snapshot takes from outside the counters, as the caller sees it at that moment.
    struct Sources
    {
        std::uint64_t schedulerOverflows { 0 };
        int renderAheadFifoFrames { 0 };
        int renderAheadProcessBlockSize { 0 };
        ExternalPluginInsertProcessor* externalPlugins { nullptr }; // not owned; may be null
    };

    // Any thread: each counter is loaded on its own, so the fields are not one consistent set.
    AudioEngineHealthSnapshot snapshot(const Sources& sources) const;
    // Zeroes the timing, miss and overflow counters (and the hosted plug-ins' timing); the last
    // block size stays.
    void resetPerformance(ExternalPluginInsertProcessor* externalPlugins);

    // The device's block size from its start on; 0 and no deadline once it stopped.
    void deviceStarted(int blockSize) noexcept
    {
        counters.resetPerformance();
        counters.lastCallbackBlockSize.store(blockSize, relaxed);
    }
    void deviceStopped() noexcept
    {
        counters.lastCallbackBlockSize.store(0, relaxed);
        counters.lastBlockDeadlineMicros.store(0, relaxed);
    }

    void countCallback() noexcept { counters.callbackCount.fetch_add(1, relaxed); }
    void countSilentBlock() noexcept { counters.silentBlockCount.fetch_add(1, relaxed); }
    void countDroppedCommand() noexcept { counters.droppedAudioCommandCount.fetch_add(1, relaxed); }
    void countVoiceExhaustion() noexcept { counters.voiceExhaustionCount.fetch_add(1, relaxed); }
    void countInsertLockSkip() noexcept { counters.externalInsertLockSkipCount.fetch_add(1, relaxed); }
    void countRenderAheadUnderrun() noexcept { counters.renderAheadUnderruns.fetch_add(1, relaxed); }
    void countRenderAheadBlockRendered() noexcept { counters.renderAheadBlocksRendered.fetch_add(1, relaxed); }
    void countRenderAheadBlockConsumed() noexcept { counters.renderAheadBlocksConsumed.fetch_add(1, relaxed); }
    void recordCallbackTiming(std::uint64_t elapsedMicros, std::uint64_t deadlineMicros, int numSamples) noexcept
    {
        counters.recordCallbackTiming(elapsedMicros, deadlineMicros, numSamples);
    }
    void noteScheduledEvents(int count) noexcept { counters.updateMaxScheduledEventsSeen(count); }
    // A block's replaced non-finite samples and the effects that reset after holding one.
    void countNonFinite(std::uint64_t samplesReplaced, std::uint64_t effectResets) noexcept
    {
        if (samplesReplaced != 0)
            counters.nonFiniteSampleCount.fetch_add(samplesReplaced, relaxed);
        if (effectResets != 0)
            counters.nonFiniteEffectResetCount.fetch_add(effectResets, relaxed);
    }

    const AudioEngineDiagnostics& diagnostics() const noexcept { return counters; }

private:
    static constexpr auto relaxed = std::memory_order_relaxed;

    AudioEngineDiagnostics counters;
};

} // namespace nolk::audio
