/*
 * Follows an audio clip id through its lane to its track, then to its asset's metadata and stored
 * file, and gives up at the first link that fails. A refusal carries just a message, while success
 * carries a copy of the clip, so the result does not hold on to the arrangement's own pointer.
 */
#include "runtime/TimelineStereoClipSource.h"

#include "domain/ProjectModel.h"
#include "project/ProjectAssetStore.h"
#include "runtime/TimelineTrackRules.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::runtime
{

namespace
{
TimelineStereoClipSource refused(const char* message)
{
    TimelineStereoClipSource source;
    source.message = message;
    return source;
}

// Differences instead of sums, so that no end can overflow.
bool windowInsideStereoAsset(const sequencer::AudioClip& clip, const sequencer::AudioAssetMetadata& asset)
{
    // Checking the start against the length first keeps the difference from going below 0. With
    // 1000 source samples, a clip from 900 may take 100 samples (100 <= 1000 - 900) but not 101.
    return asset.sourceLengthSamples >= 1 && asset.numChannels >= 2 && clip.sourceStartSample >= 0
           && clip.sourceStartSample <= asset.sourceLengthSamples
           && clip.sourceLengthSamples <= asset.sourceLengthSamples - clip.sourceStartSample;
}
} // namespace

TimelineStereoClipSource findTimelineStereoClipSource(const domain::ProjectModel& project,
                                                      const sequencer::SequencerArrangementEngine& arrangement,
                                                      const project::ProjectAssetStore& store,
                                                      std::uint64_t audioClipId)
{
    const auto* clip = audioClipId != 0 ? arrangement.findAudioClip(audioClipId) : nullptr;
    if (clip == nullptr || clip->sourceLengthSamples < 1)
        return refused("Selected audio clip is not available.");

    const auto* lane = arrangement.findAudioLane(clip->audioLaneId);
    // Route 0 counts as no route, so such a lane ends in the same refusal as a missing one.
    const auto* track = lane != nullptr && lane->outputRouteId != 0 ? findTimelineTrack(project, lane->outputRouteId) : nullptr;
    if (track == nullptr)
        return refused("Selected audio clip is not routed to an audio track.");
    if (track->channelMode() != domain::AudioTrackChannelMode::stereo)
        return refused("Selected audio clip is not on a stereo audio track.");

    // The metadata is written straight into the result; a failed check returns a fresh object
    // instead, so none of it gets out.
    TimelineStereoClipSource source;
    if (! arrangement.getAudioAssetMetadata(clip->audioAssetId, source.asset)
        || ! windowInsideStereoAsset(*clip, source.asset))
        return refused("Selected audio clip source is not stereo.");

    source.file = store.resolveAsset(source.asset.asset);
    if (! source.file.existsAsFile())
        return refused("Selected audio clip source file is not available.");

    source.clip = *clip;
    source.trackId = track->id();
    return source;
}

} // namespace nolk::runtime
