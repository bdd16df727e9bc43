/*
 * Keeps the audio part of an arrangement: asset metadata, lanes, and clips that lay a window of
 * source samples over a range of ticks. A clip needs a registered asset and an existing lane
 * first, and its lane membership is stored twice, as a lane id in the clip and as a clip id in the
 * lane's list, so edits must change both. Edits check their input, change the records and end in
 * commitChange or bumpRevision; helpers that do neither leave that to their caller. Lookups return
 * pointers into the containers, which adding or erasing records can invalidate.
 */
#include "sequencer/SequencerArrangementEngine.h"

#include "sequencer/ArrangementTickMath.h"

#include <algorithm>
#include <cmath>
#include <optional>

// Audio assets, audio lanes and audio clips.

namespace nolk::sequencer
{
using namespace arrangement;

namespace
{
// Both gain limits are themselves allowed. Minus infinity is refused, so the quietest gain a clip
// can hold is -96 dB.
constexpr float lowestGainDb = -96.0f;
constexpr float highestGainDb = 24.0f;

std::int64_t sourceEndOf(const AudioClip& clip) noexcept
{
    // This is the first sample after the window: start 1000 and length 500 give 1500. The sum
    // cannot overflow for a clip that passed validateAudioClip, because its window ends within the
    // asset's length.
    return clip.sourceStartSample + clip.sourceLengthSamples;
}

bool isValidGain(float gainDb) noexcept
{
    return std::isfinite(gainDb) && gainDb >= lowestGainDb && gainDb <= highestGainDb;
}

bool isValidPan(int panPercent) noexcept
{
    // The value arrives as an int so that it is checked before setAudioClipPan narrows it to eight
    // bits.
    return panPercent >= -100 && panPercent <= 100;
}

// The sample offset that belongs to a tick offset when `sampleSpan` samples span `tickSpan`
// ticks: the quotient first, then the product, rounded half away from zero. Null when it
// does not fit a sample position.
std::optional<std::int64_t> sampleOffsetFor(double tickOffset, double tickSpan, double sampleSpan) noexcept
{
    // With a tick span of 960 and a sample span of 48000, tick offset 240 gives 0.25 * 48000 =
    // 12000. A tick span of zero gives infinity or NaN, which the check below turns into null.
    const auto offset = std::round(tickOffset / tickSpan * sampleSpan);
    // A power of two is exact as a double, and 2^62 stays well inside the 64-bit range. Converting
    // a double outside that range to an integer would be undefined behaviour.
    constexpr auto largest = static_cast<double>(std::int64_t { 1 } << 62);
    // The finite test is needed for NaN, since both comparisons with NaN are false and would let
    // it through.
    if (! std::isfinite(offset) || offset < -largest || offset > largest)
        return std::nullopt;

    return static_cast<std::int64_t>(offset);
}
} // namespace

// Assets ------------------------------------------------------------------------------------

bool SequencerArrangementEngine::isValidAudioAssetMetadata(const AudioAssetMetadata& metadata) noexcept
{
    // Id 0 can never be registered, so it is free to mean no asset.
    return metadata.audioAssetId != 0 && metadata.sourceLengthSamples >= 1 && std::isfinite(metadata.sourceSampleRate)
           && metadata.sourceSampleRate > 0.0 && metadata.numChannels >= 1 && metadata.numChannels <= 8;
}

const AudioAssetMetadata* SequencerArrangementEngine::findAudioAsset(std::uint64_t audioAssetId) const noexcept
{
    // The const lookup borrows the mutable one so that the search exists once. The cast is
    // harmless because that search only reads.
    return const_cast<SequencerArrangementEngine*>(this)->findAudioAssetMetadataMutable(audioAssetId);
}

AudioAssetMetadata* SequencerArrangementEngine::findAudioAssetMetadataMutable(std::uint64_t audioAssetId) noexcept
{
    for (auto& asset : audioAssets)
        if (asset.audioAssetId == audioAssetId)
            return &asset;

    return nullptr;
}

bool SequencerArrangementEngine::registerAudioAssetMetadata(const AudioAssetMetadata& metadata)
{
    // Refusing an id that is already present keeps ids unique, which the lookup relies on when it
    // stops at the first match. Changing a known asset goes through updateAudioAssetMetadata.
    if (! isValidAudioAssetMetadata(metadata) || hasAudioAsset(metadata.audioAssetId))
        return false;

    audioAssets.push_back(metadata);
    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::hasAudioAsset(std::uint64_t audioAssetId) const noexcept
{
    return findAudioAsset(audioAssetId) != nullptr;
}

bool SequencerArrangementEngine::updateAudioAssetMetadata(const AudioAssetMetadata& metadata)
{
    auto* stored = findAudioAssetMetadataMutable(metadata.audioAssetId);
    if (! isValidAudioAssetMetadata(metadata) || stored == nullptr)
        return false;

    // The new metadata is stored before the clips are checked, because validateAudioClip reads the
    // asset from the container. If one clip no longer fits, the old metadata comes back:
    // shortening a source from 48000 to 24000 samples is refused while a clip still reads up to
    // sample 40000.
    const auto previous = *stored;
    *stored = metadata;
    for (const auto& clip : audioClips)
        if (clip.audioAssetId == metadata.audioAssetId && ! validateAudioClip(clip))
        {
            *findAudioAssetMetadataMutable(metadata.audioAssetId) = previous;
            return false;
        }

    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::getAudioAssetMetadata(std::uint64_t audioAssetId, AudioAssetMetadata& metadata) const
{
    const auto* asset = findAudioAsset(audioAssetId);
    // For an unknown id the caller's metadata object keeps its former contents.
    if (asset == nullptr)
        return false;

    metadata = *asset;
    return true;
}

int SequencerArrangementEngine::getAudioAssetCount() const noexcept
{
    return static_cast<int>(audioAssets.size());
}

const AudioAssetMetadata* SequencerArrangementEngine::getAudioAssetMetadataAt(int index) const noexcept
{
    // The sign is tested before the cast to size_t, where a negative index would turn into a huge
    // one.
    if (index < 0 || index >= getAudioAssetCount())
        return nullptr;

    return &audioAssets[static_cast<std::size_t>(index)];
}

bool SequencerArrangementEngine::isAudioAssetInUse(std::uint64_t audioAssetId) const noexcept
{
    return std::any_of(audioClips.begin(), audioClips.end(),
                       [audioAssetId](const AudioClip& clip) { return clip.audioAssetId == audioAssetId; });
}

bool SequencerArrangementEngine::unregisterAudioAsset(std::uint64_t audioAssetId)
{
    // A clip whose asset is gone would fail validateAudioClip from then on, so an asset in use
    // stays. removeReferencesToAudioAsset clears the way by deleting those clips.
    if (audioAssetId == 0 || isAudioAssetInUse(audioAssetId))
        return false;

    const auto position = std::find_if(audioAssets.begin(), audioAssets.end(), [audioAssetId](const AudioAssetMetadata& asset) {
        return asset.audioAssetId == audioAssetId;
    });
    if (position == audioAssets.end())
        return false;

    audioAssets.erase(position);
    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::removeReferencesToAudioAsset(std::uint64_t audioAssetId)
{
    // The ids are gathered first because deleteAudioClipInternal erases from audioClips, which
    // must not happen while a loop walks over it.
    std::vector<std::uint64_t> doomed;
    for (const auto& clip : audioClips)
        if (clip.audioAssetId == audioAssetId)
            doomed.push_back(clip.audioClipId);

    // With no clip to delete nothing is committed, and false means that nothing referred to the
    // asset.
    if (doomed.empty())
        return false;

    for (const auto clipId : doomed)
        deleteAudioClipInternal(clipId);

    // Lanes are cleaned and the change committed once for the whole batch. The asset itself stays
    // registered; removing it is a separate call to unregisterAudioAsset.
    cleanupEmptyAudioLanes();
    commitChange();
    return true;
}

// Lanes -------------------------------------------------------------------------------------

std::uint64_t SequencerArrangementEngine::createAudioLane(std::uint64_t outputRouteId, bool autoRemoveWhenEmpty)
{
    // A new lane starts without clips. If it is marked for automatic removal and still empty, the
    // next edit that calls cleanupEmptyAudioLanes takes it away, even when that edit concerned
    // another lane.
    AudioLane lane;
    lane.audioLaneId = nextAudioLaneId();
    lane.outputRouteId = outputRouteId;
    lane.autoRemoveWhenEmpty = autoRemoveWhenEmpty;
    audioLanes.push_back(lane);
    commitChange();
    return lane.audioLaneId;
}

bool SequencerArrangementEngine::deleteAudioLane(std::uint64_t audioLaneId, bool deleteClips)
{
    const auto* lane = findAudioLane(audioLaneId);
    // Without deleteClips, a lane goes only when its clip list is empty.
    if (lane == nullptr || (! lane->audioClipIds.empty() && ! deleteClips))
        return false;

    // Also the clips that name the lane without standing in its list: they would have no lane left.
    const auto listed = lane->audioClipIds;
    std::erase_if(audioClips, [&listed, audioLaneId](const AudioClip& clip) {
        return clip.audioLaneId == audioLaneId || std::find(listed.begin(), listed.end(), clip.audioClipId) != listed.end();
    });
    std::erase_if(audioLanes, [audioLaneId](const AudioLane& candidate) { return candidate.audioLaneId == audioLaneId; });
    commitChange();
    return true;
}

bool SequencerArrangementEngine::setAudioLaneOutputRoute(std::uint64_t audioLaneId, std::uint64_t outputRouteId)
{
    auto* lane = findAudioLaneMutable(audioLaneId);
    // False covers both an unknown lane and a route that is already set, so it does not always
    // mean an error. The route id is stored without a check.
    if (lane == nullptr || lane->outputRouteId == outputRouteId)
        return false;

    lane->outputRouteId = outputRouteId;
    bumpRevision();
    return true;
}

const AudioLane* SequencerArrangementEngine::findAudioLane(std::uint64_t audioLaneId) const noexcept
{
    return const_cast<SequencerArrangementEngine*>(this)->findAudioLaneMutable(audioLaneId);
}

AudioLane* SequencerArrangementEngine::findAudioLaneMutable(std::uint64_t audioLaneId) noexcept
{
    for (auto& lane : audioLanes)
        if (lane.audioLaneId == audioLaneId)
            return &lane;

    return nullptr;
}

int SequencerArrangementEngine::getAudioLaneCount() const noexcept
{
    return static_cast<int>(audioLanes.size());
}

const AudioLane* SequencerArrangementEngine::getAudioLaneAt(int index) const noexcept
{
    if (index < 0 || index >= getAudioLaneCount())
        return nullptr;

    return &audioLanes[static_cast<std::size_t>(index)];
}

void SequencerArrangementEngine::cleanupEmptyAudioLanes()
{
    // Only lanes marked for automatic removal go; others may stay empty. Lane pointers taken
    // earlier must not be used after this call, and committing is left to the caller.
    std::erase_if(audioLanes, [](const AudioLane& lane) { return lane.autoRemoveWhenEmpty && lane.audioClipIds.empty(); });
}

// Clip records ------------------------------------------------------------------------------

bool SequencerArrangementEngine::validateAudioClip(const AudioClip& clip) const noexcept
{
    // The check reads the stored lanes and assets, so both must be in place before a clip is
    // tested. Other clips are not consulted, which means that clips on one lane may overlap. The
    // clip's own id is not tested either.
    if (findAudioLane(clip.audioLaneId) == nullptr)
        return false;

    const auto* asset = findAudioAsset(clip.audioAssetId);
    if (asset == nullptr)
        return false;

    // Differences instead of sums, so that no end can overflow.
    const auto windowInsideAsset = clip.sourceStartSample >= 0 && clip.sourceLengthSamples > 0
                                   && clip.sourceStartSample <= asset->sourceLengthSamples
                                   && clip.sourceLengthSamples <= asset->sourceLengthSamples - clip.sourceStartSample;
    // The fades may meet but not overlap: in a clip of 960 ticks, a fade-in of 600 leaves at most
    // 360 for the fade-out. The fade-in is compared with the length first, so the subtraction is
    // reached only when it cannot go below zero.
    const auto fadesFit = clip.fadeInTicks >= 0 && clip.fadeOutTicks >= 0 && clip.fadeInTicks <= clip.timelineLengthTicks
                          && clip.fadeOutTicks <= clip.timelineLengthTicks - clip.fadeInTicks;

    return isRangeOnTimeline(clip.timelineStartTick, clip.timelineLengthTicks, timelineLimit) && windowInsideAsset
           && isValidGain(clip.gainDb) && isValidPan(clip.panPercent) && fadesFit;
}

void SequencerArrangementEngine::clampAudioClipFades(AudioClip& clip) noexcept
{
    // When the two fades do not fit together, the fade-out wins and the fade-in gives way. With
    // length 100, fade-in 80 and fade-out 50, the fade-in becomes 50. Neither fade ends up
    // negative, even for a negative length, which validateAudioClip then has to refuse.
    const auto length = clip.timelineLengthTicks;
    clip.fadeInTicks = std::max<std::int64_t>(0, std::min(clip.fadeInTicks, length));
    clip.fadeOutTicks = std::max<std::int64_t>(0, std::min(clip.fadeOutTicks, length));
    if (clip.fadeInTicks > length - clip.fadeOutTicks)
        clip.fadeInTicks = std::max<std::int64_t>(0, length - clip.fadeOutTicks);
}

void SequencerArrangementEngine::attachAudioClipToLane(std::uint64_t audioClipId, std::uint64_t audioLaneId)
{
    auto* lane = findAudioLaneMutable(audioLaneId);
    // An unknown lane is passed over silently, so callers make sure that it exists beforehand.
    if (lane == nullptr)
        return;

    auto& ids = lane->audioClipIds;
    // An id enters the list at most once, and new ids go to the end. The list is therefore in
    // order of attachment, not of time.
    if (std::find(ids.begin(), ids.end(), audioClipId) == ids.end())
        ids.push_back(audioClipId);
}

void SequencerArrangementEngine::detachAudioClipFromLane(std::uint64_t audioClipId, std::uint64_t audioLaneId)
{
    // Only the lane's list changes here. The clip still names the old lane until the caller
    // overwrites its lane id or erases the clip.
    if (auto* lane = findAudioLaneMutable(audioLaneId))
        std::erase(lane->audioClipIds, audioClipId);
}

void SequencerArrangementEngine::deleteAudioClipInternal(std::uint64_t audioClipId)
{
    const auto* clip = findAudioClip(audioClipId);
    if (clip == nullptr)
        return;

    // The clip must leave its lane's list before its record is erased, because the lane id is read
    // through a pointer to that record. Neither empty lanes nor the commit are handled here, so
    // that several deletions can share them.
    detachAudioClipFromLane(audioClipId, clip->audioLaneId);
    std::erase_if(audioClips, [audioClipId](const AudioClip& candidate) { return candidate.audioClipId == audioClipId; });
}

// Creating, moving, deleting ----------------------------------------------------------------

std::uint64_t SequencerArrangementEngine::createAudioClip(std::uint64_t audioLaneId, std::uint64_t audioAssetId,
                                                          std::int64_t timelineStartTick, std::int64_t timelineLengthTicks,
                                                          std::int64_t sourceStartSample, std::int64_t sourceLengthSamples)
{
    AudioClip clip;
    clip.audioClipId = nextAudioClipId();
    clip.audioLaneId = audioLaneId;
    clip.audioAssetId = audioAssetId;
    clip.timelineStartTick = timelineStartTick;
    clip.timelineLengthTicks = timelineLengthTicks;
    clip.sourceStartSample = sourceStartSample;
    clip.sourceLengthSamples = sourceLengthSamples;
    // Lane, asset, range and window are all checked here, before anything is stored. A return of 0
    // therefore means that neither the clips nor the lane's list changed. Settings that are not
    // parameters, such as gain and fades, keep the defaults of AudioClip and are checked along
    // with the rest.
    if (! validateAudioClip(clip))
        return 0;

    audioClips.push_back(clip);
    attachAudioClipToLane(clip.audioClipId, audioLaneId);
    commitChange();
    return clip.audioClipId;
}

std::uint64_t SequencerArrangementEngine::duplicateAudioClip(std::uint64_t audioClipId, std::uint64_t audioLaneId,
                                                             std::int64_t timelineStartTick)
{
    const auto* source = findAudioClip(audioClipId);
    if (source == nullptr || findAudioLane(audioLaneId) == nullptr || timelineStartTick < 0)
        return 0;

    // The copy keeps the source window, length, fades and settings; only id, lane and start
    // differ. It is a separate object, so adding it below does no harm even if that invalidates
    // the pointer to the original.
    AudioClip copy = *source;
    copy.audioClipId = nextAudioClipId();
    copy.audioLaneId = audioLaneId;
    copy.timelineStartTick = timelineStartTick;
    // The original passing its checks is not enough: at the new start, the same length may run
    // past the timeline limit.
    if (! validateAudioClip(copy))
        return 0;

    audioClips.push_back(copy);
    attachAudioClipToLane(copy.audioClipId, audioLaneId);
    commitChange();
    return copy.audioClipId;
}

const AudioClip* SequencerArrangementEngine::findAudioClip(std::uint64_t audioClipId) const noexcept
{
    return const_cast<SequencerArrangementEngine*>(this)->findAudioClipMutable(audioClipId);
}

AudioClip* SequencerArrangementEngine::findAudioClipMutable(std::uint64_t audioClipId) noexcept
{
    // The pointer handed out is valid only until audioClips gains or loses a record. Code that
    // splits or deletes a clip must not go on using it.
    for (auto& clip : audioClips)
        if (clip.audioClipId == audioClipId)
            return &clip;

    return nullptr;
}

bool SequencerArrangementEngine::moveAudioClip(std::uint64_t audioClipId, std::int64_t timelineStartTick)
{
    auto* clip = findAudioClipMutable(audioClipId);
    // Only the timeline range is tested, since a move changes neither the source window nor the
    // length that the fades depend on. Moving a clip to the start it already has still succeeds
    // and commits.
    if (clip == nullptr || ! isRangeOnTimeline(timelineStartTick, clip->timelineLengthTicks, timelineLimit))
        return false;

    clip->timelineStartTick = timelineStartTick;
    commitChange();
    return true;
}

bool SequencerArrangementEngine::moveAudioClipToLane(std::uint64_t audioClipId, std::uint64_t audioLaneId,
                                                     std::int64_t timelineStartTick)
{
    auto* clip = findAudioClipMutable(audioClipId);
    // All reasons to refuse are tested before the first change, so a failed move cannot leave the
    // clip detached from its lane.
    if (clip == nullptr || findAudioLane(audioLaneId) == nullptr
        || ! isRangeOnTimeline(timelineStartTick, clip->timelineLengthTicks, timelineLimit))
        return false;

    // The old lane id is needed for detaching, so this comes before the clip's lane id is
    // overwritten.
    detachAudioClipFromLane(audioClipId, clip->audioLaneId);
    clip->audioLaneId = audioLaneId;
    clip->timelineStartTick = timelineStartTick;
    attachAudioClipToLane(audioClipId, audioLaneId);
    // Cleaning comes after attaching. The other way round, a target lane that was empty and marked
    // for automatic removal would vanish before the clip reached it. The lane the clip left may go
    // here.
    cleanupEmptyAudioLanes();
    commitChange();
    return true;
}

bool SequencerArrangementEngine::deleteAudioClip(std::uint64_t audioClipId)
{
    if (findAudioClip(audioClipId) == nullptr)
        return false;

    deleteAudioClipInternal(audioClipId);
    cleanupEmptyAudioLanes();
    commitChange();
    return true;
}

// Trims, splits and range deletion ----------------------------------------------------------

bool SequencerArrangementEngine::applyAudioClipTrimStart(AudioClip& clip, std::int64_t timelineStartTick,
                                                         std::int64_t sourceStartSample)
{
    // The end tick and the source end stay where they are.
    const auto end = endOf(clip);
    // The source end is computed from start and length, so it has to be read before either is
    // overwritten.
    const auto sourceEnd = sourceEndOf(clip);
    // The start may only move inwards, in ticks and in samples alike, and at least one of each
    // must remain. Whether the two positions belong together is up to the caller. For a clip over
    // ticks 0 to 960 and samples 0 to 48000, a trim to 240 and 12000 leaves 720 ticks and 36000
    // samples.
    if (timelineStartTick <= clip.timelineStartTick || timelineStartTick >= end || sourceStartSample <= clip.sourceStartSample
        || sourceStartSample >= sourceEnd)
        return false;

    clip.timelineStartTick = timelineStartTick;
    clip.timelineLengthTicks = end - timelineStartTick;
    clip.sourceStartSample = sourceStartSample;
    clip.sourceLengthSamples = sourceEnd - sourceStartSample;
    // A fade that no longer fits is shortened rather than making the trim fail.
    clampAudioClipFades(clip);
    return true;
}

bool SequencerArrangementEngine::applyAudioClipTrimEnd(AudioClip& clip, std::int64_t timelineEndTick,
                                                       std::int64_t sourceEndSample)
{
    // Both new ends must lie strictly inside the clip, so this can only shorten it, and the result
    // needs no new check against asset or timeline. To lengthen a clip,
    // setAudioClipTimelineRangeWithinSource is the way.
    if (timelineEndTick <= clip.timelineStartTick || timelineEndTick >= endOf(clip)
        || sourceEndSample <= clip.sourceStartSample || sourceEndSample >= sourceEndOf(clip))
        return false;

    clip.timelineLengthTicks = timelineEndTick - clip.timelineStartTick;
    clip.sourceLengthSamples = sourceEndSample - clip.sourceStartSample;
    clampAudioClipFades(clip);
    return true;
}

bool SequencerArrangementEngine::trimAudioClipStart(std::uint64_t audioClipId, std::int64_t timelineStartTick,
                                                    std::int64_t sourceStartSample)
{
    auto* clip = findAudioClipMutable(audioClipId);
    // The trim itself does not commit, because deleteAudioClipRangeAtPositions uses it as one step
    // of a larger edit.
    if (clip == nullptr || ! applyAudioClipTrimStart(*clip, timelineStartTick, sourceStartSample))
        return false;

    commitChange();
    return true;
}

bool SequencerArrangementEngine::trimAudioClipEnd(std::uint64_t audioClipId, std::int64_t timelineEndTick,
                                                  std::int64_t sourceEndSample)
{
    auto* clip = findAudioClipMutable(audioClipId);
    if (clip == nullptr || ! applyAudioClipTrimEnd(*clip, timelineEndTick, sourceEndSample))
        return false;

    commitChange();
    return true;
}

bool SequencerArrangementEngine::setAudioClipTimelineRangeWithinSource(std::uint64_t audioClipId, std::int64_t startTick,
                                                                       std::int64_t endTick, std::int64_t referenceStartTick,
                                                                       std::int64_t referenceEndTick,
                                                                       std::int64_t referenceStartSample,
                                                                       std::int64_t referenceEndSample)
{
    // The reference pairs a tick range with a sample range, and the new clip range is read off
    // that straight line, so a clip can grow as well as shrink. With reference ticks 0 to 960 over
    // samples 0 to 48000, clip ticks 240 to 720 get samples 12000 to 36000. The reference need not
    // match the clip's present range.
    if (referenceStartSample >= referenceEndSample || referenceStartTick >= referenceEndTick || startTick >= endTick
        || startTick < 0)
        return false;

    auto* clip = findAudioClipMutable(audioClipId);
    if (clip == nullptr)
        return false;

    // In double precision throughout: the spans of arbitrary references may not fit 64 bits.
    const auto tickSpan = static_cast<double>(referenceEndTick) - static_cast<double>(referenceStartTick);
    const auto sampleSpan = static_cast<double>(referenceEndSample) - static_cast<double>(referenceStartSample);
    const auto offsetStart = sampleOffsetFor(static_cast<double>(startTick) - static_cast<double>(referenceStartTick),
                                             tickSpan, sampleSpan);
    const auto offsetEnd = sampleOffsetFor(static_cast<double>(endTick) - static_cast<double>(referenceStartTick),
                                           tickSpan, sampleSpan);
    // A start that maps before the reference is refused, and so is a range so short that both ends
    // round to the same sample.
    if (! offsetStart || ! offsetEnd || *offsetStart < 0 || *offsetStart >= *offsetEnd)
        return false;

    std::int64_t windowStart = 0;
    std::int64_t windowEnd = 0;
    // These compiler built-ins report an overflow instead of letting the sum wrap, so a huge
    // reference start leads to a refusal. The window must also end within the reference.
    if (__builtin_add_overflow(referenceStartSample, *offsetStart, &windowStart)
        || __builtin_add_overflow(referenceStartSample, *offsetEnd, &windowEnd) || windowEnd > referenceEndSample)
        return false;

    // A range that changes nothing returns false and does not commit.
    if (clip->timelineStartTick == startTick && endOf(*clip) == endTick && clip->sourceStartSample == windowStart
        && sourceEndOf(*clip) == windowEnd)
        return false;

    // The clip is changed in place, clamped and only then validated. The saved copy restores it,
    // fades included, when the window leaves the asset or the range leaves the timeline.
    const auto previous = *clip;
    clip->timelineStartTick = startTick;
    clip->timelineLengthTicks = endTick - startTick;
    clip->sourceStartSample = windowStart;
    clip->sourceLengthSamples = *offsetEnd - *offsetStart;
    clampAudioClipFades(*clip);
    if (! validateAudioClip(*clip))
    {
        *clip = previous;
        return false;
    }

    commitChange();
    return true;
}

bool SequencerArrangementEngine::splitAudioClipWithoutCommit(std::uint64_t audioClipId, std::int64_t tick,
                                                             std::int64_t sample, std::uint64_t& newAudioClipId)
{
    newAudioClipId = 0;
    auto* clip = findAudioClipMutable(audioClipId);
    // The cut must lie strictly inside the clip in ticks and in samples, so that each part keeps
    // at least one of both. The caller supplies the sample that belongs to the tick.
    if (clip == nullptr || tick <= clip->timelineStartTick || tick >= endOf(*clip) || sample <= clip->sourceStartSample
        || sample >= sourceEndOf(*clip))
        return false;

    // Gain, pan and flags go to both parts; the fades stay at the outer ends.
    AudioClip right = *clip;
    right.audioClipId = nextAudioClipId();
    right.timelineStartTick = tick;
    // The right part is worked out from the clip's old end, so this has to happen before the left
    // part is shortened below. Ticks 0 to 960 cut at 320 give parts of 320 and 640 ticks.
    right.timelineLengthTicks = endOf(*clip) - tick;
    right.sourceStartSample = sample;
    right.sourceLengthSamples = sourceEndOf(*clip) - sample;
    right.fadeInTicks = 0;
    // A fade-out longer than the right part is cut to its length: 800 ticks become 640 in a part
    // of 640.
    right.fadeOutTicks = std::max<std::int64_t>(0, std::min(clip->fadeOutTicks, right.timelineLengthTicks));

    clip->timelineLengthTicks = tick - clip->timelineStartTick;
    clip->sourceLengthSamples = sample - clip->sourceStartSample;
    clip->fadeInTicks = std::max<std::int64_t>(0, std::min(clip->fadeInTicks, clip->timelineLengthTicks));
    clip->fadeOutTicks = 0;

    // Adding a record can invalidate the clip pointer, so the left part must be finished by now.
    // The lines after this use only the local copy.
    audioClips.push_back(right);
    attachAudioClipToLane(right.audioClipId, right.audioLaneId);
    newAudioClipId = right.audioClipId;
    return true;
}

bool SequencerArrangementEngine::splitAudioClipAtPosition(std::uint64_t audioClipId, std::int64_t tick,
                                                          std::int64_t sample, std::uint64_t& newAudioClipId)
{
    if (! splitAudioClipWithoutCommit(audioClipId, tick, sample, newAudioClipId))
        return false;

    commitChange();
    return true;
}

// Cuts a range out of one clip and leaves a gap; what remains keeps its place on the timeline. The
// ticks choose one of four cases, and the samples must fit the same case or the call is refused.
// For a clip over ticks 0 to 960, the range 240 to 480 leaves 0 to 240 and 480 to 960. Only this
// middle case sets newAudioClipId; otherwise it is 0. A range wholly before or after the clip ends
// in a trim that refuses it.
bool SequencerArrangementEngine::deleteAudioClipRangeAtPositions(std::uint64_t audioClipId, std::int64_t startTick,
                                                                 std::int64_t endTick, std::int64_t startSample,
                                                                 std::int64_t endSample, std::uint64_t& newAudioClipId)
{
    newAudioClipId = 0;
    auto* clip = findAudioClipMutable(audioClipId);
    if (clip == nullptr || startTick >= endTick || startSample >= endSample)
        return false;

    // The four bounds are copied because the middle case shortens the clip when it splits it, and
    // the split may also invalidate the pointer. The right part still needs the old ends.
    const auto start = clip->timelineStartTick;
    const auto end = endOf(*clip);
    const auto sourceStart = clip->sourceStartSample;
    const auto sourceEnd = sourceEndOf(*clip);

    if (startTick > start && endTick >= end)
    {
        // The tail goes.
        if (endSample < sourceEnd || ! applyAudioClipTrimEnd(*clip, startTick, startSample))
            return false;
    }
    else if (startTick > start)
    {
        // A middle stretch goes: split, then move the right part's start past it.
        if (startSample <= sourceStart || endSample >= sourceEnd)
            return false;

        // With ticks and samples both known to lie inside the clip, the split has no reason left
        // to fail and the right part cannot become empty. That is why nothing has to be undone
        // further down.
        std::uint64_t rightId = 0;
        if (! splitAudioClipWithoutCommit(audioClipId, startTick, startSample, rightId))
            return false;

        bumpRevision(); // the split counts as a change of its own
        // The new clip is looked up by its id, since the split reports only that id.
        auto& right = *findAudioClipMutable(rightId);
        right.timelineStartTick = endTick;
        right.timelineLengthTicks = end - endTick;
        right.sourceStartSample = endSample;
        right.sourceLengthSamples = sourceEnd - endSample;
        // The split fitted the fade-out to a right part that began at startTick, and the part is
        // shorter now. With a fade-out of 600 on ticks 0 to 960 and 240 to 480 removed, the right
        // part shrinks from 720 to 480 ticks and its fade-out to 480.
        clampAudioClipFades(right);
        newAudioClipId = rightId;
    }
    else if (endTick >= end)
    {
        // The whole clip is covered.
        if (startSample > sourceStart || endSample < sourceEnd)
            return false;

        // The clip pointer must not be used after this call, because the record it points to is
        // gone.
        deleteAudioClipInternal(audioClipId);
        cleanupEmptyAudioLanes();
    }
    else
    {
        // The head goes.
        if (startSample > sourceStart || ! applyAudioClipTrimStart(*clip, endTick, endSample))
            return false;
    }

    // Refused cases have returned by now, so a commit here stands for a real change.
    commitChange();
    return true;
}

bool SequencerArrangementEngine::splitAudioClipAtTick(std::uint64_t, std::int64_t, std::uint64_t& newAudioClipId)
{
    newAudioClipId = 0;
    return false;
}

bool SequencerArrangementEngine::deleteAudioClipRange(std::uint64_t, std::int64_t, std::int64_t,
                                                      std::uint64_t& newAudioClipId)
{
    newAudioClipId = 0;
    return false;
}

// Clip settings -----------------------------------------------------------------------------

bool SequencerArrangementEngine::setAudioClipGainDb(std::uint64_t audioClipId, float gainDb)
{
    auto* clip = findAudioClipMutable(audioClipId);
    // An invalid gain is refused, not clamped. Setting the present gain again succeeds and still
    // bumps the revision, unlike the flag setters.
    if (clip == nullptr || ! isValidGain(gainDb))
        return false;

    clip->gainDb = gainDb;
    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::setAudioClipPan(std::uint64_t audioClipId, int panPercent)
{
    auto* clip = findAudioClipMutable(audioClipId);
    if (clip == nullptr || ! isValidPan(panPercent))
        return false;

    // The cast loses nothing, because the check has already limited the value to -100 to 100.
    clip->panPercent = static_cast<std::int8_t>(panPercent);
    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::setAudioClipFades(std::uint64_t audioClipId, std::int64_t fadeInTicks,
                                                   std::int64_t fadeOutTicks)
{
    auto* clip = findAudioClipMutable(audioClipId);
    // Fades that do not fit are refused here, whereas trims shorten them. For 960 ticks, 600 and
    // 360 are accepted and 600 and 400 are not. Subtracting from the length avoids adding two
    // large values that could overflow.
    if (clip == nullptr || fadeInTicks < 0 || fadeOutTicks < 0 || fadeInTicks > clip->timelineLengthTicks
        || fadeOutTicks > clip->timelineLengthTicks - fadeInTicks)
        return false;

    clip->fadeInTicks = fadeInTicks;
    clip->fadeOutTicks = fadeOutTicks;
    bumpRevision();
    return true;
}

namespace
{
// The member pointer lets one function serve reverse, holdTempo and muted. A null clip is allowed,
// so the setters can pass the result of their lookup straight on. They return false for an unknown
// clip and for an unchanged flag alike.
bool changeFlag(AudioClip* clip, bool AudioClip::*flag, bool value) noexcept
{
    if (clip == nullptr || clip->*flag == value)
        return false;

    clip->*flag = value;
    return true;
}
} // namespace

bool SequencerArrangementEngine::setAudioClipReverse(std::uint64_t audioClipId, bool reverse)
{
    if (! changeFlag(findAudioClipMutable(audioClipId), &AudioClip::reverse, reverse))
        return false;

    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::setAudioClipHoldTempo(std::uint64_t audioClipId, bool holdTempo)
{
    if (! changeFlag(findAudioClipMutable(audioClipId), &AudioClip::holdTempo, holdTempo))
        return false;

    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::setAudioClipMuted(std::uint64_t audioClipId, bool muted)
{
    if (! changeFlag(findAudioClipMutable(audioClipId), &AudioClip::muted, muted))
        return false;

    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::applyAudioClipTimelineLength(std::uint64_t audioClipId, std::int64_t timelineLengthTicks)
{
    auto* clip = findAudioClipMutable(audioClipId);
    // This step does not commit, so that one length or a whole list can be applied before a single
    // commit. A length equal to the present one counts as no change.
    if (clip == nullptr || timelineLengthTicks <= 0 || timelineLengthTicks == clip->timelineLengthTicks)
        return false;

    // The same samples now span the new length.
    const auto previous = *clip;
    clip->timelineLengthTicks = timelineLengthTicks;
    clampAudioClipFades(*clip);
    // The longer range may pass the timeline limit, in which case length and fades both go back to
    // their old values.
    if (! validateAudioClip(*clip))
    {
        *clip = previous;
        return false;
    }
    return true;
}

bool SequencerArrangementEngine::setAudioClipTimelineLength(std::uint64_t audioClipId, std::int64_t timelineLengthTicks)
{
    if (! applyAudioClipTimelineLength(audioClipId, timelineLengthTicks))
        return false;
    commitChange();
    return true;
}

int SequencerArrangementEngine::setAudioClipTimelineLengths(const std::vector<AudioClipTimelineLength>& lengths)
{
    int changed = 0;
    // Entries are applied in order and independently: a refused one is skipped and does not undo
    // the others. Three entries with one unknown clip id give at most 2. A clip listed twice is
    // counted for each change that succeeds and ends with the last of them.
    for (const auto& length : lengths)
        changed += applyAudioClipTimelineLength(length.audioClipId, length.timelineLengthTicks) ? 1 : 0;
    // The list shares one commit, and there is none when no entry took effect.
    if (changed > 0)
        commitChange();
    return changed;
}

bool SequencerArrangementEngine::replaceAudioClipSource(std::uint64_t audioClipId, std::uint64_t audioAssetId,
                                                        std::int64_t timelineStartTick, std::int64_t timelineLengthTicks,
                                                        std::int64_t sourceStartSample, std::int64_t sourceLengthSamples)
{
    auto* clip = findAudioClipMutable(audioClipId);
    // Only the plain range errors are caught here. An unknown asset or a window outside it shows
    // up in validateAudioClip below.
    if (clip == nullptr || timelineLengthTicks <= 0 || timelineStartTick < 0)
        return false;

    // The clip keeps its id, lane, gain, pan and flags while asset, range and window change
    // together. They have to be validated as a set, because the old window may not fit the new
    // asset.
    const auto previous = *clip;
    clip->audioAssetId = audioAssetId;
    clip->timelineStartTick = timelineStartTick;
    clip->timelineLengthTicks = timelineLengthTicks;
    clip->sourceStartSample = sourceStartSample;
    clip->sourceLengthSamples = sourceLengthSamples;
    clampAudioClipFades(*clip);
    if (! validateAudioClip(*clip))
    {
        *clip = previous;
        return false;
    }

    commitChange();
    return true;
}

// Queries -----------------------------------------------------------------------------------

int SequencerArrangementEngine::getAudioClipCount() const noexcept
{
    return static_cast<int>(audioClips.size());
}

const AudioClip* SequencerArrangementEngine::getAudioClipAt(int index) const noexcept
{
    // The index follows storage order, so deleting a clip shifts the indices of those stored after
    // it.
    if (index < 0 || index >= getAudioClipCount())
        return nullptr;

    return &audioClips[static_cast<std::size_t>(index)];
}

int SequencerArrangementEngine::getAudioClipCountForLane(std::uint64_t audioLaneId) const noexcept
{
    const auto* lane = findAudioLane(audioLaneId);
    // An unknown lane gives 0, the same as an empty one.
    return lane != nullptr ? static_cast<int>(lane->audioClipIds.size()) : 0;
}

const AudioClip* SequencerArrangementEngine::getAudioClipForLaneAt(std::uint64_t audioLaneId, int index) const noexcept
{
    const auto* lane = findAudioLane(audioLaneId);
    if (lane == nullptr || index < 0 || index >= static_cast<int>(lane->audioClipIds.size()))
        return nullptr;

    // The index selects an id in the lane's list, and the record is then found by that id. The
    // result is null if the list names a clip that has no record, so callers should test it even
    // for an index in range.
    return findAudioClip(lane->audioClipIds[static_cast<std::size_t>(index)]);
}

} // namespace nolk::sequencer
