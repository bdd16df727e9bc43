#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// What one scheduling call produced.
struct SchedulerBlockResult
{
    std::int32_t count { 0 };       // events written to the caller's array
    bool overflowed { false };      // at least one event of the block found no room
    std::uint64_t revision { 0 };   // of the snapshot read; 0 when none was published
    std::uint64_t generation { 0 }; // the block's, in every case
};

} // namespace nolk::sequencer
