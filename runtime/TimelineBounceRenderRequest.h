#pragma once

#include <cstdint>
#include <set>

namespace nolk::runtime
{

// A selection of song-timeline items to render offline over a tick range.
struct TimelineBounceRenderRequest
{
    std::int64_t startTick = 0;
    std::int64_t endTick = 0; // exclusive; above the start
    std::set<std::uint64_t> sequenceBlockIds; // their pad clips sound
    std::set<std::uint64_t> padClipIds;
    std::set<std::uint64_t> audioClipIds;
    std::set<std::uint64_t> midiClipIds;
    // Selected audio clips, their tracks and the tracks of selected MIDI clips sound even when
    // muted, and no solo silences anything.
    bool playSelectedMuted = false;
};

} // namespace nolk::runtime
