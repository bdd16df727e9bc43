#pragma once

#include <cstdint>
#include <set>

namespace nolk::runtime
{

// A bounce of selected timeline items over [startTick, endTick). An empty selection bounces
// silence; a selected sequence block plays all its pad clips.
struct TimelineBounceRenderRequest
{
    std::int64_t startTick { 0 };
    std::int64_t endTick { 0 }; // exclusive; must lie above the start
    std::set<std::uint64_t> sequenceBlockIds;
    std::set<std::uint64_t> padClipIds;
    std::set<std::uint64_t> audioClipIds;
    std::set<std::uint64_t> midiClipIds;
    // The selected audio clips sound even when muted, their tracks and the tracks of the
    // selected MIDI clips even when muted, and no solo silences anything.
    bool playSelectedMuted { false };
};

} // namespace nolk::runtime
