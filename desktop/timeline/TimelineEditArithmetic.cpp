/*
 * Integer and rounding rules for dragging, looping and splitting positions on the timeline; each
 * function depends on its arguments alone.
 */
#include "desktop/timeline/TimelineEditArithmetic.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

std::int64_t timelineMoveOffsetForPixels(std::int64_t dx, std::int64_t ticksPerBar, std::int32_t pixelsPerBar) noexcept
{
    return ticksPerBar * dx / std::max<std::int64_t>(1, pixelsPerBar);
}

std::int64_t snapTimelineMoveOffset(std::int64_t offset, std::int64_t gridTicks) noexcept
{
    if (gridTicks <= 0)
        return offset;
    // With a grid of 96 the quarter is 24: offset 71 gives 95 / 96 = 0 steps, offset 72 gives one
    // step, 96.
    const auto quarter = gridTicks / 4;
    if (offset >= 0)
        return (offset + quarter) / gridTicks * gridTicks;
    // Negated before and after, so that dragging left mirrors dragging right: -72 gives -96.
    return -((-offset + quarter) / gridTicks * gridTicks);
}

std::int64_t foldTimelinePlayheadTick(std::int64_t tick, bool loopEnabled, std::int64_t loopStart,
                                      std::int64_t loopLength, std::int64_t songEndTick) noexcept
{
    if (loopEnabled && loopLength > 0 && tick > loopStart)
    {
        // With a loop of 50 ticks from 100, tick 151 becomes 101, while tick 150 stays at the
        // loop's end instead of jumping to 100.
        const auto remainder = (tick - loopStart) % loopLength;
        tick = loopStart + (remainder == 0 ? loopLength : remainder);
    }
    return std::clamp<std::int64_t>(tick, 0, std::max<std::int64_t>(0, songEndTick));
}

std::optional<std::int64_t> timelineSourceSampleOffset(std::int64_t offsetTicks, std::int64_t lengthTicks,
                                                       std::int64_t sourceLengthSamples) noexcept
{
    if (lengthTicks <= 0 || sourceLengthSamples <= 0 || offsetTicks <= 0 || offsetTicks >= lengthTicks)
        return std::nullopt;
    const double fraction = static_cast<double>(offsetTicks) / static_cast<double>(lengthTicks);
    const auto sample = std::llround(static_cast<double>(sourceLengthSamples) * fraction);
    // Rounding can land on either end of a short source: a tenth of 3 samples rounds to 0, which
    // would leave one side empty.
    if (sample <= 0 || sample >= sourceLengthSamples)
        return std::nullopt;
    return static_cast<std::int64_t>(sample);
}

} // namespace nolk::desktop
