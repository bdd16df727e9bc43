// The audio clips of the song timeline as the facade gives them; the assets, snapshots and
// their rendering live in TimelineClipPlayback. The loop they play is the sequencer's.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

void PadAuditionEngine::publishTimelineAudioClipSnapshot(const TimelineAudioFileResolver& resolveFile)
{
    // An empty resolver gives no way to find a clip's file, so nothing is published and the clip
    // state is reset instead.
    if (! resolveFile)
    {
        timelineClips.reset(); // the audio thread drops every clip's play state at its next block
        return;
    }
    // The loop range goes in as a callable that asks the sequencer when it is called, not as a
    // number read beforehand. The arrangement comes from the same sequencerPlayback.
    timelineClips.publish(
        sequencerPlayback.arrangement(), [this] { return sequencerPlayback.clipLoopRange(); }, resolveFile);
}

void PadAuditionEngine::clearTimelineAudioClipSnapshot()
{
    timelineClips.clearPublished();
}

void PadAuditionEngine::releaseUnusedTimelineAudioClipSnapshots(int keptSlot)
{
    timelineClips.releaseUnused(keptSlot);
}

int PadAuditionEngine::chooseWritableTimelineAudioClipSnapshot() const
{
    return timelineClips.chooseWritableSlot();
}

std::optional<PadAuditionEngine::PreparedTimelineAudioAssetCacheEntry>
PadAuditionEngine::prepareTimelineAudioAsset(const sequencer::AudioAssetMetadata& metadata, const juce::File& file)
{
    return timelineClips.assetCache().prepare(metadata, file);
}

// Built by the cache's own static makeKey, so that a key made here has the form that find,
// keysMatch and prune take.
PadAuditionEngine::PreparedTimelineAudioAssetCacheKey
PadAuditionEngine::makePreparedTimelineAudioAssetCacheKey(const sequencer::AudioAssetMetadata& metadata,
                                                          const juce::File& file) const
{
    return TimelineAudioAssetCache::makeKey(metadata, file);
}

// Hands out a pointer to an entry, where prepareTimelineAudioAsset returns its entry by value in
// an optional.
const PadAuditionEngine::PreparedTimelineAudioAssetCacheEntry*
PadAuditionEngine::findPreparedTimelineAudioAssetCacheEntry(const PreparedTimelineAudioAssetCacheKey& key) const
{
    return timelineClips.assetCache().find(key);
}

bool PadAuditionEngine::timelineAudioAssetCacheKeysMatch(const PreparedTimelineAudioAssetCacheKey& a,
                                                         const PreparedTimelineAudioAssetCacheKey& b)
{
    return TimelineAudioAssetCache::keysMatch(a, b);
}

void PadAuditionEngine::pruneTimelineAudioAssetCache(const std::vector<PreparedTimelineAudioAssetCacheKey>& usedKeys)
{
    timelineClips.assetCache().prune(usedKeys);
}

void PadAuditionEngine::clearTimelineAudioAssetCache()
{
    timelineClips.assetCache().clear();
}

// Changes the published clips through patchPublished and leaves the arrangement as it is. The next
// publishTimelineAudioClipSnapshot starts from the arrangement again, so the solo is not carried
// over by that route.
bool PadAuditionEngine::soloTimelineAudioClipForPlayback(std::uint64_t audioClipId)
{
    return timelineClips.patchPublished(
        [audioClipId](TimelineAudioClipSnapshot& clips) { return clips.keepOnlyClip(audioClipId); });
}

// Like the solo, this touches playback only: a gain that is to last must also be put in the
// arrangement by the caller.
bool PadAuditionEngine::setTimelineAudioClipGainDbForPlayback(std::uint64_t audioClipId, float gainDb)
{
    return timelineClips.patchPublished(
        [audioClipId, gainDb](TimelineAudioClipSnapshot& clips) { return clips.setClipGainDb(audioClipId, gainDb); });
}

bool PadAuditionEngine::setTimelineAudioClipFadesForPlayback(std::uint64_t audioClipId, std::int64_t fadeInTicks,
                                                             std::int64_t fadeOutTicks)
{
    // Both fade lengths go in with one patch, so that the two are changed together and not in two
    // separate edits.
    return timelineClips.patchPublished([audioClipId, fadeInTicks, fadeOutTicks](TimelineAudioClipSnapshot& clips) {
        return clips.setClipFades(audioClipId, fadeInTicks, fadeOutTicks);
    });
}

// Passes on the loop range alone, without arrangement or resolver, so a change of loop needs no
// clip file to be resolved.
void PadAuditionEngine::publishTimelineAudioLoopMode()
{
    timelineClips.publishLoop([this] { return sequencerPlayback.clipLoopRange(); });
}

// Looks in the snapshot the caller passes, which need not be the published one.
bool PadAuditionEngine::timelineAudioClipExistsInSnapshot(const TimelineAudioClipSnapshot& snapshot,
                                                          std::uint64_t audioClipId) const
{
    return snapshot.contains(audioClipId);
}

} // namespace nolk::audio
