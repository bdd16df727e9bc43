#pragma once

#include <atomic>
#include <cstdint>

namespace nolk::audio
{

// The engine's audio counters. Written on the thread that renders (and the device thread for
// the callback timing), read by any thread one field at a time, never as a consistent set.
struct AudioEngineDiagnostics
{
    std::atomic<std::uint64_t> callbackCount { 0 };
    std::atomic<std::uint64_t> silentBlockCount { 0 };
    std::atomic<std::uint64_t> deadlineMissCount { 0 };
    std::atomic<std::uint64_t> totalCallbackMicros { 0 };
    std::atomic<std::uint64_t> timedCallbackCount { 0 };
    std::atomic<std::uint64_t> lastCallbackMicros { 0 };
    std::atomic<std::uint64_t> maxCallbackMicros { 0 };
    std::atomic<std::uint64_t> lastBlockDeadlineMicros { 0 }; // 0 without a sample rate or samples
    std::atomic<std::int32_t> lastCallbackBlockSize { 0 };
    std::atomic<std::uint64_t> droppedAudioCommandCount { 0 };
    std::atomic<std::uint64_t> voiceExhaustionCount { 0 };
    std::atomic<std::uint64_t> externalInsertLockSkipCount { 0 };
    std::atomic<std::uint64_t> renderAheadUnderruns { 0 };
    std::atomic<std::uint64_t> renderAheadBlocksRendered { 0 };
    std::atomic<std::uint64_t> renderAheadBlocksConsumed { 0 };
    std::atomic<std::int32_t> maxScheduledEventsSeen { 0 };
    // Samples that were not numbers or infinite, replaced by silence before the live effects and
    // at the output stage, and built-in effects that reset themselves after holding one.
    std::atomic<std::uint64_t> nonFiniteSampleCount { 0 };
    std::atomic<std::uint64_t> nonFiniteEffectResetCount { 0 };

    // One callback took elapsedMicros for a block lasting deadlineMicros (0: unknown).
    void recordCallbackTiming(std::uint64_t elapsedMicros, std::uint64_t deadlineMicros, int numSamples) noexcept;
    void updateMaxScheduledEventsSeen(int count) noexcept;
    // Zeroes every counter except lastCallbackBlockSize.
    void resetPerformance() noexcept;
};

} // namespace nolk::audio
