#pragma once

#include <cstdint>
#include <set>

namespace nolk::audio
{
struct MixerRoutingSnapshot;
}

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::runtime
{

struct TimelineRenderSelection;

// A bounce with "play selected muted" hears what was selected even where the mixer or the
// clip itself is muted. These two steps apply it to the bounce's private copies.

// Unmutes every selected audio clip that exists in the arrangement. Returns the tracks that
// must sound: the track of each such clip's lane, and the track of each selected MIDI clip
// that exists (MIDI clips themselves keep their mute).
std::set<std::uint64_t> unmuteSelectedClipsForBounce(sequencer::SequencerArrangementEngine& arrangement,
                                                     const TimelineRenderSelection& selection);

// No solo silences anything any more (the solo summaries and every track route's solo are
// cleared) and the tracks' routes are unmuted. Pad and group routes keep their mute.
void letTracksSoundInBounceRouting(audio::MixerRoutingSnapshot& routing, const std::set<std::uint64_t>& trackIds);

} // namespace nolk::runtime
