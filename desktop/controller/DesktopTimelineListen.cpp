/*
 * Plays one pressed timeline item on its own. A start first narrows the engine's playback to the
 * item, then builds the full routing for the start tick, patches it so that just the item's
 * channels sound, publishes it and runs the transport. A stop undoes this in turn: transport,
 * playback source, audio clips, routing, playhead. The listening flag is set once the engine has
 * accepted the item, so a refused start has to restore the clips and routing itself.
 */
#include "desktop/controller/DesktopTimelineListen.h"

#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/PadAddress.h"

#include <algorithm>
#include <set>

namespace nolk::desktop
{

namespace
{
// Audio and MIDI clips both sound through an audio track route, so they share this patch. Id 0
// stands for no track: everything is muted and no solo flag is set, so an item that could not be
// resolved stays silent instead of playing the whole mix.
void soloOnlyTrack(audio::MixerRoutingSnapshot& snapshot, std::uint64_t trackId)
{
    snapshot.anyPadSoloed = false;
    snapshot.anyGroupSoloed = false;
    snapshot.anyAudioTrackSoloed = trackId != 0;
    for (auto& pad : snapshot.padRoutes)
    {
        pad.route.muted = true;
        pad.route.soloed = false;
    }
    for (auto& group : snapshot.groupRoutes)
    {
        group.muted = true;
        group.soloed = false;
    }
    const int count = snapshot.readableAudioTrackRouteCount();
    for (int index = 0; index < count; ++index)
    {
        auto& track = snapshot.audioTrackRoutes[static_cast<std::size_t>(index)];
        // With trackId 7 and routes for tracks 3, 7 and 9, the mutes become true, false, true and
        // the solos false, true, false.
        const bool match = trackId != 0 && track.trackId == trackId;
        track.route.muted = !match;
        track.route.soloed = match;
        // Monitoring goes off on the matching track too, so live input does not mix with the clip.
        track.inputMonitoring = false;
    }
}
} // namespace

DesktopTimelineListen::DesktopTimelineListen(Ports portsToUse)
    : ports(std::move(portsToUse)), snapshot(std::make_unique<audio::MixerRoutingSnapshot>())
{
}

// Defined here because the header only forward-declares MixerRoutingSnapshot, and unique_ptr needs
// the complete type to delete it.
DesktopTimelineListen::~DesktopTimelineListen() = default;

// Returns false for a zero id, an empty pad list, an unknown kind or a refusal by the engine. The
// audio clip snapshot may already have changed by then, so the caller must restore it.
bool DesktopTimelineListen::enterListenMode(const TimelineListenRequest& request)
{
    auto& engine = ports.engine;
    switch (request.kind)
    {
        case TimelineListenRequest::midiClip:
            engine.clearTimelineAudioClipSnapshot();
            return request.midiClipId != 0 && engine.setSequencerPlaybackArrangementListenMidiClip(request.midiClipId);
        case TimelineListenRequest::audioClip:
            // The full set of clips comes back first, so the solo does not pick from a set that
            // was cleared or narrowed before.
            ports.restoreTimelineAudioClips();
            return request.audioClipId != 0 && engine.soloTimelineAudioClipForPlayback(request.audioClipId)
                   && engine.setSequencerPlaybackArrangementListenAudioOnly();
        case TimelineListenRequest::padClips:
            engine.clearTimelineAudioClipSnapshot();
            return !request.padClipIds.empty()
                   && engine.setSequencerPlaybackArrangementListenPadClips(request.padClipIds.data(),
                                                                           static_cast<int>(request.padClipIds.size()));
        default: return false;
    }
}

void DesktopTimelineListen::startTimelineListen(const TimelineListenRequest& request)
{
    // Ends a running listen completely, so the new one starts from the normal clips and routing.
    stopTimelineListen();
    const auto tick = std::max<std::int64_t>(0, request.startTick);
    if (!enterListenMode(request))
    {
        // Since listening is still false, a later stop would return early and never bring these
        // back.
        ports.restoreTimelineAudioClips();
        ports.publishNormalRouting();
        return;
    }
    listening = true;
    auto& routing = *snapshot;
    // The one snapshot is reused for each listen, so it is rebuilt in full before the patch below
    // changes its mutes and solos.
    ports.buildRoutingAtTick(routing, tick);
    const auto& arrangement = ports.engine.getSequencerArrangement();
    switch (request.kind)
    {
        case TimelineListenRequest::padClips:
            applyTimelineListenPadClipSoloToSnapshot(routing, arrangement, request.padClipIds);
            break;
        case TimelineListenRequest::audioClip:
            applyTimelineListenAudioClipSoloToSnapshot(routing, arrangement, request.audioClipId);
            break;
        // Only MIDI clips get here, because enterListenMode has refused unknown kinds.
        default: applyTimelineListenMidiClipSoloToSnapshot(routing, arrangement, request.midiClipId); break;
    }
    // The routing must be out before the transport runs, or other channels could be heard at the
    // start.
    ports.engine.publishMixerRoutingSnapshot(routing, true);
    ports.engine.playSequencerTransportFromTick(tick);
    ports.setPlayheadVisualReset(false);
}

void DesktopTimelineListen::stopTimelineListen()
{
    if (!listening)
        return;
    // Cleared before the calls below, so a stop made from within one of them returns at once.
    listening = false;
    // The transport stops before the source, clips and routing return to normal, so the full song
    // does not sound in between.
    ports.engine.stopSequencerTransport();
    ports.engine.clearSequencerPlaybackSource();
    ports.restoreTimelineAudioClips();
    ports.publishNormalRouting();
    ports.setPlayheadVisualReset(true);
    if (ports.repaintTimeline)
        ports.repaintTimeline();
}

// Solos both the pads and the groups that hold them, because every other group route is muted and
// would silence its pads. Ids without a clip or with an invalid pad are skipped; if none is left,
// all routes are muted and no solo flag is set.
void DesktopTimelineListen::applyTimelineListenPadClipSoloToSnapshot(
    audio::MixerRoutingSnapshot& snapshot, const sequencer::SequencerArrangementEngine& arrangement,
    const std::vector<std::uint64_t>& padClipIds)
{
    std::set<int> pads;
    std::set<int> groups;
    for (const auto id : padClipIds)
    {
        const auto* clip = arrangement.findPadClip(id);
        if (clip == nullptr || !sequencer::isValidGlobalPadIndex(clip->globalPadIndex))
            continue;
        // The sets absorb duplicates: clips on pads 5, 5 and 20 solo just routes 5 and 20.
        pads.insert(clip->globalPadIndex);
        groups.insert(sequencer::groupIndexFromGlobalPadIndex(clip->globalPadIndex));
    }
    snapshot.anyPadSoloed = !pads.empty();
    snapshot.anyGroupSoloed = !groups.empty();
    snapshot.anyAudioTrackSoloed = false;
    for (int index = 0; index < audio::MixerRoutingSnapshot::padRouteCount; ++index)
    {
        auto& route = snapshot.padRoutes[static_cast<std::size_t>(index)].route;
        route.soloed = pads.count(index) > 0;
        route.muted = !route.soloed;
    }
    for (int index = 0; index < audio::MixerRoutingSnapshot::groupRouteCount; ++index)
    {
        auto& route = snapshot.groupRoutes[static_cast<std::size_t>(index)];
        route.soloed = groups.count(index) > 0;
        route.muted = !route.soloed;
    }
    const int count = snapshot.readableAudioTrackRouteCount();
    for (int index = 0; index < count; ++index)
    {
        auto& track = snapshot.audioTrackRoutes[static_cast<std::size_t>(index)];
        track.route.muted = true;
        track.route.soloed = false;
        track.inputMonitoring = false;
    }
}

void DesktopTimelineListen::applyTimelineListenAudioClipSoloToSnapshot(
    audio::MixerRoutingSnapshot& snapshot, const sequencer::SequencerArrangementEngine& arrangement,
    std::uint64_t audioClipId)
{
    // The track is found from clip to lane to the lane's output route. A missing clip or lane
    // leaves 0, which mutes everything.
    std::uint64_t trackId = 0;
    if (const auto* clip = audioClipId != 0 ? arrangement.findAudioClip(audioClipId) : nullptr)
        if (const auto* lane = arrangement.findAudioLane(clip->audioLaneId))
            trackId = lane->outputRouteId;
    soloOnlyTrack(snapshot, trackId);
}

void DesktopTimelineListen::applyTimelineListenMidiClipSoloToSnapshot(
    audio::MixerRoutingSnapshot& snapshot, const sequencer::SequencerArrangementEngine& arrangement,
    std::uint64_t midiClipId)
{
    const auto* clip = midiClipId != 0 ? arrangement.findMidiClip(midiClipId) : nullptr;
    soloOnlyTrack(snapshot, clip != nullptr ? clip->audioTrackId : 0);
}

} // namespace nolk::desktop
