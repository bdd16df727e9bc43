/*
 * Makes a bounce's selection audible in two steps that belong together: the first unmutes the
 * selected audio clips and collects the tracks they and the selected MIDI clips play through, the
 * second opens those tracks in the mixer routing. The ids returned by the first are the input of
 * the second.
 */
#include "runtime/TimelineBouncePlaySelectedMuted.h"

#include "audio/engine/MixerRoutingSnapshot.h"
#include "runtime/TimelineRenderSelection.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::runtime
{

std::set<std::uint64_t> unmuteSelectedClipsForBounce(sequencer::SequencerArrangementEngine& arrangement,
                                                     const TimelineRenderSelection& selection)
{
    std::set<std::uint64_t> trackIds;
    for (const auto clipId : selection.audioClipIds)
    {
        const auto* clip = arrangement.findAudioClip(clipId);
        if (clip == nullptr)
            continue;
        const auto* lane = arrangement.findAudioLane(clip->audioLaneId);
        arrangement.setAudioClipMuted(clipId, false);
        // Route id 0 means no track. A clip without a lane or a route is still unmuted but adds
        // nothing here.
        if (lane != nullptr && lane->outputRouteId != 0)
            trackIds.insert(lane->outputRouteId);
    }
    for (const auto clipId : selection.midiClipIds)
        if (const auto* clip = arrangement.findMidiClip(clipId); clip != nullptr && clip->audioTrackId != 0)
            trackIds.insert(clip->audioTrackId);
    return trackIds;
}

void letTracksSoundInBounceRouting(audio::MixerRoutingSnapshot& routing, const std::set<std::uint64_t>& trackIds)
{
    routing.anyPadSoloed = false;
    routing.anyGroupSoloed = false;
    routing.anyAudioTrackSoloed = false;
    const int count = routing.readableAudioTrackRouteCount();
    for (int index = 0; index < count; ++index)
    {
        auto& track = routing.audioTrackRoutes[static_cast<std::size_t>(index)];
        track.route.soloed = false;
        // Tracks outside the set keep their mute, though their solo is cleared too.
        if (trackIds.count(track.trackId) != 0)
            track.route.muted = false;
    }
}

} // namespace nolk::runtime
