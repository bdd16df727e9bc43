#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// One hit of one pad inside a pattern. Inside an engine the event lies wholly inside its
// pattern: 0 <= startTick, lengthTicks >= 1 and startTick + lengthTicks <= pattern length.
struct PadEvent
{
    std::uint64_t eventId { 0 }; // not 0; unique among the engine's events
    std::int64_t startTick { 0 };
    std::int64_t lengthTicks { 0 };
    std::uint8_t velocity { 127 };    // 1..127
    std::int8_t nudgePercent { 0 };   // -30..30, a share of one grid step
    std::uint8_t key { 60 };          // 0..127
    std::int8_t panPercent { 0 };     // -100..100
    std::uint8_t sliceNumber { 0 };   // 0..64

    bool operator==(const PadEvent&) const = default;
};

// The order of events inside a phrase: by start, then by id. Ids are unique, so the order is total.
inline bool eventBefore(const PadEvent& a, const PadEvent& b) noexcept
{
    return a.startTick != b.startTick ? a.startTick < b.startTick : a.eventId < b.eventId;
}

} // namespace nolk::sequencer
