/*
 * Turns the arrangement's clips into snapshot entries in one pass, running the cheap checks on
 * clip, lane and metadata before a file is resolved and decoded. Clips that pass are packed
 * without gaps, their values clamped to what the decoded audio really holds, and their cache keys
 * collected so the caller can prune the rest. The time index is built last, once the count is
 * final.
 */
#include "audio/engine/TimelineAudioClipSnapshotBuilder.h"

#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
bool isCandidate(const sequencer::AudioClip& clip) noexcept
{
    return clip.audioClipId != 0 && ! clip.muted && clip.timelineLengthTicks > 0 && clip.sourceLengthSamples > 0;
}

PreparedTimelineAudioClip makeEntry(const sequencer::AudioClip& clip, std::uint64_t audioTrackId,
                                    const juce::File& file, const PreparedTimelineAudioAssetCacheEntry& asset)
{
    PreparedTimelineAudioClip entry;
    entry.audioClipId = clip.audioClipId;
    entry.audioLaneId = clip.audioLaneId;
    entry.audioTrackId = audioTrackId;
    entry.startTick = clip.timelineStartTick;
    entry.lengthTicks = clip.timelineLengthTicks;
    // Needs an asset of at least one sample, which build checks first; otherwise the clamp limits
    // would cross. For 1000 samples, a clip from 900 with length 300 becomes 900 and 100.
    entry.sourceStartSample = std::clamp<std::int64_t>(clip.sourceStartSample, 0, asset.lengthSamples - 1);
    entry.sourceLengthSamples =
        std::clamp<std::int64_t>(clip.sourceLengthSamples, 1, asset.lengthSamples - entry.sourceStartSample);
    entry.fadeInTicks = std::max<std::int64_t>(clip.fadeInTicks, 0);
    entry.fadeOutTicks = std::max<std::int64_t>(clip.fadeOutTicks, 0);
    entry.gain = timelineAudioClipLinearGain(clip.gainDb);
    // Percent to the range -1..1: -50 becomes -0.5, and values beyond 100 either way stop at the
    // ends.
    entry.pan = std::clamp(static_cast<float>(clip.panPercent) / 100.0f, -1.0f, 1.0f);
    entry.reverse = clip.reverse;
    entry.file = file;
    entry.audio = asset.audio;
    entry.sourceSampleRate = asset.sampleRate;
    return entry;
}
} // namespace

void TimelineAudioClipSnapshotBuilder::build(const sequencer::SequencerArrangementEngine& arrangement,
                                             const TimelineAudioLoopRange& loop,
                                             const TimelineAudioFileResolver& resolveFile,
                                             TimelineAudioAssetCache& cache, TimelineAudioClipSnapshot& snapshot,
                                             std::vector<PreparedTimelineAudioAssetCacheKey>& usedKeys)
{
    snapshot.clear();
    snapshot.setLoop(loop);
    usedKeys.clear();
    const int clipTotal = arrangement.getAudioClipCount();
    // The clamp keeps a negative total from turning into a huge size.
    usedKeys.reserve(static_cast<std::size_t>(std::clamp(clipTotal, 0, TimelineAudioClipSnapshot::capacity)));
    // Without a resolver the result is still a valid, empty snapshot that carries the loop.
    if (! resolveFile)
        return;

    // The limit counts accepted clips, not visited ones: of 600 clips with 100 muted, the other
    // 500 can all fit.
    for (int index = 0; index < clipTotal && snapshot.clipCount < TimelineAudioClipSnapshot::capacity; ++index)
    {
        const auto* clip = arrangement.getAudioClipAt(index);
        if (clip == nullptr || ! isCandidate(*clip))
            continue;
        const auto* lane = arrangement.findAudioLane(clip->audioLaneId);
        if (lane == nullptr || lane->outputRouteId == 0)
            continue;
        sequencer::AudioAssetMetadata metadata;
        if (! arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata))
            continue;

        const juce::File file = resolveFile(metadata.asset);
        const auto asset = cache.prepare(metadata, file);
        // Written as a negated comparison so that a NaN sample rate is refused too.
        if (! asset || asset->audio == nullptr || asset->lengthSamples < 1 || ! (asset->sampleRate > 0.0))
            continue;

        snapshot.clips[static_cast<std::size_t>(snapshot.clipCount)] = makeEntry(*clip, lane->outputRouteId, file, *asset);
        ++snapshot.clipCount;
        // Clips sharing an asset add its key once each, so the list can hold duplicates.
        usedKeys.push_back(asset->key());
    }
    snapshot.indexByTime();
}

} // namespace nolk::audio
