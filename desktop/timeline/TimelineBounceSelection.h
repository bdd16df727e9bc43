#pragma once

#include <cstdint>
#include <set>

namespace nolk::desktop
{

// The part of the song timeline a bounce renders.
struct TimelineBounceSelection
{
    std::int64_t startTick { 0 };
    std::int64_t endTick { 0 };
    std::set<std::uint64_t> sequenceBlockIds;
    std::set<std::uint64_t> padClipIds;
    std::set<std::uint64_t> audioClipIds;
    std::set<std::uint64_t> midiClipIds;
};

} // namespace nolk::desktop
