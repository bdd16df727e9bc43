/*
 * Keeps the time signature, changed only by a valid pair, and the clock values playheads
 * extrapolate from. stampBlock has to run before the block's snapshot is published, or that
 * snapshot carries the previous block's times.
 */
#include "audio/engine/TransportTiming.h"

#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
constexpr double shortestPlayheadHorizonSeconds = 0.08;
} // namespace

bool TransportTiming::setSignature(int newNumerator, int newDenominator) noexcept
{
    if (! sequencer::isValidSignature(newNumerator, newDenominator))
        return false;
    numerator = newNumerator;
    denominator = newDenominator;
    return true;
}

std::int64_t TransportTiming::barTicks() const noexcept
{
    return sequencer::ticksPerBar(numerator.load(std::memory_order_relaxed),
                                  denominator.load(std::memory_order_relaxed));
}

void TransportTiming::stampBlock(double nowSeconds, int numSamples, double sampleRate) noexcept
{
    const double blockSeconds = numSamples >= 1 && sampleRate > 0.0 ? numSamples / sampleRate : 0.0;
    referenceTime = nowSeconds + blockSeconds;
    // The floor governs short blocks: 512 frames at 48 kHz give 32 ms, raised to 80 ms, while 2048
    // frames give 128 ms.
    horizon = std::max(3.0 * blockSeconds, shortestPlayheadHorizonSeconds);
}

bool TransportTiming::takePositionJump(const sequencer::TransportBlockInfo& block) noexcept
{
    // A first block with generation 0 reports no jump, since lastGeneration starts at 0.
    if (block.generation == lastGeneration)
        return false;
    lastGeneration = block.generation;
    return true;
}

} // namespace nolk::audio
