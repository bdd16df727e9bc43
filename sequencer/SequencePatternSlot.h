#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// One placement of a pattern in a group lane of a sequence.
struct SequencePatternSlot
{
    std::uint8_t groupIndex { 0 };   // the lane, 0..7; the placed pattern's group
    std::uint64_t patternId { 0 };   // not 0
    std::int64_t startTick { 0 };    // >= 0; on a bar boundary when placed

    bool operator==(const SequencePatternSlot&) const = default;
};

// Slot order: by group, then start, then pattern id.
inline bool slotBefore(const SequencePatternSlot& a, const SequencePatternSlot& b) noexcept
{
    if (a.groupIndex != b.groupIndex)
        return a.groupIndex < b.groupIndex;

    if (a.startTick != b.startTick)
        return a.startTick < b.startTick;

    return a.patternId < b.patternId;
}

} // namespace nolk::sequencer
