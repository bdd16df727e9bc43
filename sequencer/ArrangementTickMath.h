#pragma once

#include "sequencer/SequencerArrangementEngine.h"

#include <cstdint>

namespace nolk::sequencer::arrangement
{

// Range rules shared by the arrangement's edits. Every position stays within
// [0, limit] and every end within it too, so sums of two or three of them never overflow.

// The limit the arrangement's edits and its loader give the rules below.
inline constexpr auto timelineLimit = SequencerArrangementEngine::maximumTimelineTick;

// The tick just past a block or clip: its timeline start plus its timeline length.
template <typename TimelineItem>
std::int64_t endOf(const TimelineItem& item) noexcept
{
    return item.timelineStartTick + item.timelineLengthTicks;
}

// A range [start, start + length) that lies on the timeline: start >= 0, length > 0 and its
// end no later than limit.
inline bool isRangeOnTimeline(std::int64_t start, std::int64_t length, std::int64_t limit) noexcept
{
    return start >= 0 && length > 0 && start <= limit && length <= limit - start;
}

// A tick argument that may lie before the timeline (a source origin), but not far beyond it.
inline bool isTickWithinLimit(std::int64_t tick, std::int64_t limit) noexcept
{
    return tick >= -limit && tick <= limit;
}

// x modulo period, taken into 0..period-1; period must be > 0.
inline std::int64_t wrapIntoPeriod(std::int64_t x, std::int64_t period) noexcept
{
    const auto remainder = x % period;
    return remainder < 0 ? remainder + period : remainder;
}

} // namespace nolk::sequencer::arrangement
