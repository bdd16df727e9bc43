// The audio clips of the song timeline as the facade gives them; the assets, snapshots and
// their rendering live in TimelineClipPlayback. The loop they play is the sequencer's.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
constexpr std::int64_t minimumLoopLengthTicks = 6;
} // namespace

// Message thread ---------------------------------------------------------------------------

void PadAuditionEngine::publishTimelineAudioClipSnapshot(const TimelineAudioFileResolver& resolveFile)
{
    if (! resolveFile)
    {
        resetTimelineAudioClipPlayback();
        return;
    }
    timelineClips.publish(arrangementEngine, currentTimelineAudioLoopRange(), resolveFile);
}

void PadAuditionEngine::clearTimelineAudioClipSnapshot()
{
    timelineClips.clearPublished();
}

// The audio thread drops every clip's play state at the first block without a snapshot.
void PadAuditionEngine::resetTimelineAudioClipPlayback()
{
    timelineClips.reset();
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

PadAuditionEngine::PreparedTimelineAudioAssetCacheKey
PadAuditionEngine::makePreparedTimelineAudioAssetCacheKey(const sequencer::AudioAssetMetadata& metadata,
                                                          const juce::File& file) const
{
    return TimelineAudioAssetCache::makeKey(metadata, file);
}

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

bool PadAuditionEngine::soloTimelineAudioClipForPlayback(std::uint64_t audioClipId)
{
    return timelineClips.patchPublished(
        [audioClipId](TimelineAudioClipSnapshot& clips) { return clips.keepOnlyClip(audioClipId); });
}

bool PadAuditionEngine::setTimelineAudioClipGainDbForPlayback(std::uint64_t audioClipId, float gainDb)
{
    return timelineClips.patchPublished(
        [audioClipId, gainDb](TimelineAudioClipSnapshot& clips) { return clips.setClipGainDb(audioClipId, gainDb); });
}

bool PadAuditionEngine::setTimelineAudioClipFadesForPlayback(std::uint64_t audioClipId, std::int64_t fadeInTicks,
                                                             std::int64_t fadeOutTicks)
{
    return timelineClips.patchPublished([audioClipId, fadeInTicks, fadeOutTicks](TimelineAudioClipSnapshot& clips) {
        return clips.setClipFades(audioClipId, fadeInTicks, fadeOutTicks);
    });
}

void PadAuditionEngine::publishTimelineAudioLoopMode()
{
    timelineClips.publishLoop(currentTimelineAudioLoopRange());
}

bool PadAuditionEngine::getSequencerSongLoopPlaybackEnabled() const
{
    return songLoopEnabled && ! songLoopPlaybackBypassed;
}

bool PadAuditionEngine::timelineAudioClipExistsInSnapshot(const TimelineAudioClipSnapshot& snapshot,
                                                          std::uint64_t audioClipId) const
{
    return snapshot.contains(audioClipId);
}

// The song loop as clips play it: while the loop is in effect its range, otherwise its start
// and the song's end, which playback does not use.
TimelineAudioLoopRange PadAuditionEngine::currentTimelineAudioLoopRange() const
{
    const auto range = effectiveSongLoopRange();
    TimelineAudioLoopRange loop;
    loop.loopStartTick = range.startTick;
    if (getSequencerSongLoopPlaybackEnabled())
    {
        loop.loopLengthTicks = std::max(range.lengthTicks, minimumLoopLengthTicks);
        loop.loopEnabled = loop.loopLengthTicks > 0;
    }
    else
    {
        loop.loopLengthTicks = songEngine.analyse(patternEngine, arrangementEngine).songEndTickExclusive;
        loop.loopEnabled = false;
    }
    return loop;
}

// Audio thread -----------------------------------------------------------------------------

void PadAuditionEngine::renderTimelineAudioClips(const sequencer::TransportBlockInfo& block)
{
    timelineClips.render(timelineAudioPlaybackEnabled.load(std::memory_order_relaxed), block,
                         { mixerRouting.current(), &mixerGraph.buses(), sampleRate });
}

} // namespace nolk::audio
