#pragma once

// The integer arithmetic of the timeline's edits: a pointer offset turned into a snapped move
// offset, the song playhead folded into the loop, and a tick inside an audio clip turned into
// a sample offset of its source. Pure functions.
#include <cstdint>
#include <optional>

namespace nolk::desktop
{

// T × dx / max(1, pixelsPerBar), truncating toward zero.
std::int64_t timelineMoveOffsetForPixels(std::int64_t dx, std::int64_t ticksPerBar, std::int32_t pixelsPerBar) noexcept;

// Whole grid steps, the next one reached once three quarters of it were dragged; the sign is
// kept. A grid of 0 (or less) leaves the offset as it is.
std::int64_t snapTimelineMoveOffset(std::int64_t offset, std::int64_t gridTicks) noexcept;

// The playhead folded into a looping range (a remainder of 0 counts as the whole loop) and
// clamped to 0..songEndTick.
std::int64_t foldTimelinePlayheadTick(std::int64_t tick, bool loopEnabled, std::int64_t loopStart,
                                      std::int64_t loopLength, std::int64_t songEndTick) noexcept;

// llround(sourceLength × offset / length), offset measured from the clip's start; nothing
// unless 0 < offset < length, both lengths positive and 0 < result < sourceLength.
std::optional<std::int64_t> timelineSourceSampleOffset(std::int64_t offsetTicks, std::int64_t lengthTicks,
                                                       std::int64_t sourceLengthSamples) noexcept;

} // namespace nolk::desktop
