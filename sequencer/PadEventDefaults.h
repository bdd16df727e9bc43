#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// The values a newly placed pattern event takes.
struct PadEventDefaults
{
    std::uint8_t velocity { 127 };   // 1..127
    std::uint8_t key { 60 };         // 0..127; 60 plays the sample unshifted
    std::int64_t lengthTicks { 0 };  // >= 0; 0 means one step of the pattern's grid
    std::int8_t nudgePercent { 0 };  // -30..30
    std::int8_t panPercent { 0 };    // -100..100
    std::uint8_t sliceNumber { 0 };  // 0..64; 0 plays the whole sample

    bool operator==(const PadEventDefaults&) const = default;
};

} // namespace nolk::sequencer
