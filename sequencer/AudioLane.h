#pragma once

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// The clip container of one audio track on the song timeline.
struct AudioLane
{
    std::uint64_t audioLaneId { 0 };
    std::uint64_t outputRouteId { 0 };        // the audio track it plays through; 0 allowed
    bool autoRemoveWhenEmpty { false };       // deleted once its last clip goes
    std::vector<std::uint64_t> audioClipIds;  // in timeline order of the clips; no id twice

    bool operator==(const AudioLane&) const = default;
};

} // namespace nolk::sequencer
