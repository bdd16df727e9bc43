/*
 * Answers questions about track ids by scanning the project's track list and the arrangement's
 * lanes afresh on each call, with no index to keep up to date. Tracks and lanes are tied together
 * by value alone: a lane belongs to the track whose id equals its output route.
 */
#include "runtime/TimelineTrackRules.h"

#include "domain/ProjectModel.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <limits>

namespace nolk::runtime
{

std::uint64_t nextTimelineTrackId(const domain::ProjectModel& project)
{
    std::uint64_t largest = 0;
    for (const auto& track : project.audioTracks())
        largest = std::max(largest, track.id());

    // Adding 1 to the largest 64-bit value would wrap to 0 anyway; the test makes that result
    // explicit. With ids 2 and 7 the next is 8, though 3 is free.
    return largest == std::numeric_limits<std::uint64_t>::max() ? 0 : largest + 1;
}

const domain::AudioTrackModel* findTimelineTrack(const domain::ProjectModel& project, std::uint64_t trackId)
{
    for (const auto& track : project.audioTracks())
        if (track.id() == trackId)
            return &track;
    return nullptr;
}

std::vector<domain::AudioTrackModel>::iterator timelineTrackPosition(std::vector<domain::AudioTrackModel>& tracks,
                                                                     std::uint64_t trackId)
{
    // The iterator belongs to the passed list and stops being valid when the list reallocates or a
    // track is inserted or erased at or before it.
    return std::find_if(tracks.begin(), tracks.end(), [trackId](const auto& track) { return track.id() == trackId; });
}

domain::AudioTrackModel defaultTimelineTrack(std::uint64_t id, std::string name,
                                             domain::AudioTrackChannelMode channelMode, domain::AudioTrackKind kind)
{
    return domain::AudioTrackModel { id, std::move(name), domain::MixerChannelState {}, domain::InsertEffectChain {},
                                     domain::TrackColour {}, channelMode, kind, std::nullopt, std::string {} };
}

std::vector<std::uint64_t> timelineAudioLaneIdsForTrack(const sequencer::SequencerArrangementEngine& arrangement,
                                                        std::uint64_t trackId)
{
    std::vector<std::uint64_t> laneIds;
    for (int i = 0; i < arrangement.getAudioLaneCount(); ++i)
        if (const auto* lane = arrangement.getAudioLaneAt(i); lane != nullptr && lane->outputRouteId == trackId)
            laneIds.push_back(lane->audioLaneId);
    return laneIds;
}

std::uint64_t firstTimelineAudioLaneIdForTrack(const sequencer::SequencerArrangementEngine& arrangement,
                                               std::uint64_t trackId)
{
    // Same match as in the list version above, but stops at the first hit without building a
    // vector.
    for (int i = 0; i < arrangement.getAudioLaneCount(); ++i)
        if (const auto* lane = arrangement.getAudioLaneAt(i); lane != nullptr && lane->outputRouteId == trackId)
            return lane->audioLaneId;
    return 0;
}

} // namespace nolk::runtime
