#pragma once

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// The row of the song timeline that holds the pad clips of one pad.
struct PadLane
{
    std::uint64_t laneId { 0 };
    std::uint8_t globalPadIndex { 0 };  // 0..127; at most one lane per pad
    std::vector<std::uint64_t> clipIds; // in timeline order of the clips

    bool operator==(const PadLane&) const = default;
};

} // namespace nolk::sequencer
