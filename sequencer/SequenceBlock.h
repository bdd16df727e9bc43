#pragma once

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// One song entry: a range of the timeline that groups the pad clips made from a pattern or a
// sequence. The clips' ranges are not tied to the block's.
struct SequenceBlock
{
    std::uint64_t blockId { 0 };              // not 0
    std::uint8_t sourceSequenceNumber { 0 };  // 1..99; 0 for a pattern block or the right part of a split
    std::uint64_t sourcePatternId { 0 };
    std::int64_t timelineStartTick { 0 };     // >= 0
    std::int64_t timelineLengthTicks { 0 };   // > 0
    std::vector<std::uint64_t> padClipIds;    // in timeline order of the clips

    bool operator==(const SequenceBlock&) const = default;
};

} // namespace nolk::sequencer
