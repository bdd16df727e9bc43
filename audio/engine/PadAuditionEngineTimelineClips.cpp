// The audio clips of the song timeline: the asset cache and clip snapshots the message thread
// builds and patches, and the audio thread's side of the handover.

#include "audio/engine/PadAuditionEngine.h"

#include "audio/engine/TimelineAudioClipSnapshotBuilder.h"

#include <algorithm>
#include <exception>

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
    try
    {
        std::vector<PreparedTimelineAudioAssetCacheKey> usedKeys;
        TimelineAudioClipSnapshotBuilder::build(arrangementEngine, currentTimelineAudioLoopRange(), resolveFile,
                                                timelineAssetCache, timelineClipSnapshots.staging(), usedKeys);
        timelineClipSnapshots.publishStaging();
        pruneTimelineAudioAssetCache(usedKeys);
    }
    catch (const std::exception&)
    {
        // Out of memory, or a resolver that threw: the snapshot playing so far stays.
        timelineClipSnapshots.staging().clear();
    }
}

void PadAuditionEngine::clearTimelineAudioClipSnapshot()
{
    timelineClipSnapshots.clearPublished();
}

// The audio thread drops every clip's play state at the first block without a snapshot.
void PadAuditionEngine::resetTimelineAudioClipPlayback()
{
    timelineClipSnapshots.unpublish();
    clearTimelineAudioAssetCache();
}

void PadAuditionEngine::releaseUnusedTimelineAudioClipSnapshots(int keptSlot)
{
    timelineClipSnapshots.releaseUnused(keptSlot);
}

int PadAuditionEngine::chooseWritableTimelineAudioClipSnapshot() const
{
    return timelineClipSnapshots.chooseWritableSlot();
}

std::optional<PadAuditionEngine::PreparedTimelineAudioAssetCacheEntry>
PadAuditionEngine::prepareTimelineAudioAsset(const sequencer::AudioAssetMetadata& metadata, const juce::File& file)
{
    return timelineAssetCache.prepare(metadata, file);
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
    return timelineAssetCache.find(key);
}

bool PadAuditionEngine::timelineAudioAssetCacheKeysMatch(const PreparedTimelineAudioAssetCacheKey& a,
                                                         const PreparedTimelineAudioAssetCacheKey& b)
{
    return TimelineAudioAssetCache::keysMatch(a, b);
}

void PadAuditionEngine::pruneTimelineAudioAssetCache(const std::vector<PreparedTimelineAudioAssetCacheKey>& usedKeys)
{
    timelineAssetCache.prune(usedKeys);
}

void PadAuditionEngine::clearTimelineAudioAssetCache()
{
    timelineAssetCache.clear();
}

bool PadAuditionEngine::soloTimelineAudioClipForPlayback(std::uint64_t audioClipId)
{
    return patchPublishedTimelineAudioClips(
        [audioClipId](TimelineAudioClipSnapshot& clips) { return clips.keepOnlyClip(audioClipId); });
}

bool PadAuditionEngine::setTimelineAudioClipGainDbForPlayback(std::uint64_t audioClipId, float gainDb)
{
    return patchPublishedTimelineAudioClips(
        [audioClipId, gainDb](TimelineAudioClipSnapshot& clips) { return clips.setClipGainDb(audioClipId, gainDb); });
}

bool PadAuditionEngine::setTimelineAudioClipFadesForPlayback(std::uint64_t audioClipId, std::int64_t fadeInTicks,
                                                             std::int64_t fadeOutTicks)
{
    return patchPublishedTimelineAudioClips([audioClipId, fadeInTicks, fadeOutTicks](TimelineAudioClipSnapshot& clips) {
        return clips.setClipFades(audioClipId, fadeInTicks, fadeOutTicks);
    });
}

void PadAuditionEngine::publishTimelineAudioLoopMode()
{
    try
    {
        patchPublishedTimelineAudioClips([this](TimelineAudioClipSnapshot& clips) {
            clips.setLoop(currentTimelineAudioLoopRange());
            return true;
        });
    }
    catch (const std::exception&)
    {
        timelineClipSnapshots.staging().clear(); // the published loop stays
    }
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

// Copies the published snapshot, lets the patch change the copy and publishes it; nothing is
// published when nothing was, or when the patch changed nothing.
template <typename Patch>
bool PadAuditionEngine::patchPublishedTimelineAudioClips(Patch&& patch)
{
    if (! timelineClipSnapshots.stagePublished())
        return false;
    if (! patch(timelineClipSnapshots.staging()))
    {
        timelineClipSnapshots.staging().clear();
        return false;
    }
    timelineClipSnapshots.publishStaging();
    return true;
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

void PadAuditionEngine::takeTimelineAudioClipSnapshotForAudio() noexcept
{
    timelineClipAccess.emplace(timelineClipSnapshots.read());
    currentTimelineClips = timelineClipAccess->get();
}

void PadAuditionEngine::releaseTimelineAudioClipSnapshotForAudio() noexcept
{
    currentTimelineClips = nullptr;
    timelineClipAccess.reset();
}

void PadAuditionEngine::renderTimelineAudioClips(const sequencer::TransportBlockInfo& block)
{
    timelineClipRenderer.render(currentTimelineClips, timelineAudioPlaybackEnabled.load(std::memory_order_relaxed),
                                block, { mixerRouting.current(), &mixerGraph.buses(), sampleRate });
}

} // namespace nolk::audio
