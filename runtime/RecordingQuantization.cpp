/*
 * Snaps a tick by adding the lookahead, rounding down to a grid line and wrapping the result into
 * the pattern length.
 */
#include "runtime/RecordingQuantization.h"

#include <algorithm>

namespace nolk::runtime
{

namespace
{
constexpr std::int64_t largestLookaheadTicks = 12;

// Built-in division truncates toward zero: -5 / 4 is -1, while this gives -2.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) noexcept
{
    const auto quotient = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
}

std::int64_t positiveModulo(std::int64_t value, std::int64_t divisor) noexcept
{
    const auto remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}
} // namespace

std::int64_t recordingLookaheadTicks(std::int64_t gridTicks) noexcept
{
    const auto halfStep = std::max<std::int64_t>(gridTicks, 3) / 2;
    const auto thirdStep = (gridTicks + 2) / 3;
    return std::min({ halfStep, thirdStep, largestLookaheadTicks });
}

std::int64_t quantizeRecordingTick(std::int64_t tick, std::int64_t gridTicks, std::int64_t lengthTicks) noexcept
{
    auto quantized = tick;
    // With a grid of 24 the lookahead is min(12, 8, 12) = 8. Tick 88 becomes 96 and tick 87
    // becomes 72; in a pattern of 96 ticks, 96 then wraps to 0.
    if (gridTicks > 0)
        quantized = floorDivide(tick + recordingLookaheadTicks(gridTicks), gridTicks) * gridTicks;

    if (lengthTicks <= 0)
        return quantized;
    return positiveModulo(quantized, lengthTicks);
}

} // namespace nolk::runtime
