/*
 * Updates the engine's counters with relaxed atomic steps, so recording never locks. Each callback
 * stores its latest values, adds to the running totals and raises the maximum. No order is
 * promised between fields, so a reader may see a new total beside an old count.
 */
#include "audio/engine/AudioEngineDiagnostics.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// Raises a maximum without a lock. A failed exchange reloads current, so the loop tries again or
// gives up if another thread got higher: with 300 stored and 500 offered, a rival store of 700
// ends it at 700.
template <typename Value>
void raiseTo(std::atomic<Value>& maximum, Value value) noexcept
{
    auto current = maximum.load(std::memory_order_relaxed);
    while (current < value && ! maximum.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
    }
}
} // namespace

void AudioEngineDiagnostics::recordCallbackTiming(std::uint64_t elapsedMicros, std::uint64_t deadlineMicros,
                                                  int numSamples) noexcept
{
    lastCallbackBlockSize.store(std::max(numSamples, 0), std::memory_order_relaxed);
    lastCallbackMicros.store(elapsedMicros, std::memory_order_relaxed);
    lastBlockDeadlineMicros.store(deadlineMicros, std::memory_order_relaxed);
    totalCallbackMicros.fetch_add(elapsedMicros, std::memory_order_relaxed);
    timedCallbackCount.fetch_add(1, std::memory_order_relaxed);
    raiseTo(maxCallbackMicros, elapsedMicros);
    // Using the whole deadline is not a miss: with 10000 microseconds, 10000 passes and 10001
    // counts. A deadline of 0 means unknown and never counts.
    if (deadlineMicros > 0 && elapsedMicros > deadlineMicros)
        deadlineMissCount.fetch_add(1, std::memory_order_relaxed);
}

void AudioEngineDiagnostics::updateMaxScheduledEventsSeen(int count) noexcept
{
    raiseTo(maxScheduledEventsSeen, static_cast<std::int32_t>(count));
}

void AudioEngineDiagnostics::resetPerformance() noexcept
{
    // The counters are zeroed one by one, so a count made meanwhile may survive or be lost. A new
    // 64-bit counter has to be added to this list by hand.
    for (auto* counter : { &callbackCount, &silentBlockCount, &deadlineMissCount, &totalCallbackMicros,
                           &timedCallbackCount, &lastCallbackMicros, &maxCallbackMicros, &lastBlockDeadlineMicros,
                           &droppedAudioCommandCount, &voiceExhaustionCount, &externalInsertLockSkipCount,
                           &renderAheadUnderruns, &renderAheadBlocksRendered, &renderAheadBlocksConsumed,
                           &nonFiniteSampleCount, &nonFiniteEffectResetCount })
        counter->store(0, std::memory_order_relaxed);
    // Kept out of the list above because its type is 32-bit, and the list holds pointers of one
    // type.
    maxScheduledEventsSeen.store(0, std::memory_order_relaxed);
}

} // namespace nolk::audio
