/*
 * Runs through the arrangement's records without changing them and gathers the broken rules into
 * one result instead of stopping at the first. The validator first takes pointer lists of the
 * records from the arrangement engine, then each pass walks its list and follows ids back through
 * the engine's find methods. Links are checked from both ends: lanes and blocks look at the clips
 * they list, and clips look at who lists them. The pattern engine serves to resolve linked pad
 * clips. Neither engine may be edited while a check runs, because the lists hold plain pointers.
 */
#include "sequencer/SequencerValidation.h"

#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerValidationRules.h"
#include "sequencer/realtime/PadAddress.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

// The arrangement's checks in seven passes, and the timeline check of pad clips against their
// blocks. All findings are errors except the warnings about local events.

namespace nolk::sequencer
{
using namespace validation;

namespace
{
using Code = SequencerValidationCode;

// How often each id occurs in the lists of all lanes together.
template <typename Lanes, typename ListOf>
std::unordered_map<std::uint64_t, int> occurrencesInLists(const Lanes& lanes, ListOf listOf)
{
    std::unordered_map<std::uint64_t, int> occurrences;
    // Repeats inside one lane count as well as repeats between lanes: the lists {5, 7} and {7}
    // give 1 for id 5 and 2 for id 7.
    for (const auto* lane : lanes)
        for (const auto id : listOf(*lane))
            ++occurrences[id];
    return occurrences;
}

int occurrencesOf(const std::unordered_map<std::uint64_t, int>& occurrences, std::uint64_t id)
{
    // An id that no lane lists was never entered in the map, and reads as 0 here.
    const auto found = occurrences.find(id);
    return found != occurrences.end() ? found->second : 0;
}

// Collects the records behind a count method and an index method, both passed as member pointers,
// in the engine's own index order. Null entries are skipped, so the passes can dereference the
// listed pointers without testing them.
template <typename Record, typename Count, typename At>
std::vector<const Record*> listOf(const SequencerArrangementEngine& arrangement, Count count, At at)
{
    std::vector<const Record*> records;
    for (int index = 0; index < (arrangement.*count)(); ++index)
        if (const auto* record = (arrangement.*at)(index))
            records.push_back(record);
    return records;
}

// Meant for a single run: findings are appended to the result member, so a second call of run()
// would report them again. The object keeps references and pointers to data it does not own and
// must not outlive the engines.
class ArrangementValidator
{
public:
    ArrangementValidator(const SequencerPatternEngine& patternEngine, const SequencerArrangementEngine& arrangementEngine)
        : patterns(patternEngine), arrangement(arrangementEngine)
    {
        using A = SequencerArrangementEngine;
        padLanes = listOf<PadLane>(arrangement, &A::getPadLaneCount, &A::getPadLaneAt);
        padClips = listOf<PadClip>(arrangement, &A::getPadClipCount, &A::getPadClipAt);
        blocks = listOf<SequenceBlock>(arrangement, &A::getSequenceBlockCount, &A::getSequenceBlockAt);
        localPhrases = listOf<LocalPadPhrase>(arrangement, &A::getLocalPadPhraseCount, &A::getLocalPadPhraseAt);
        assets = listOf<AudioAssetMetadata>(arrangement, &A::getAudioAssetCount, &A::getAudioAssetMetadataAt);
        audioLanes = listOf<AudioLane>(arrangement, &A::getAudioLaneCount, &A::getAudioLaneAt);
        audioClips = listOf<AudioClip>(arrangement, &A::getAudioClipCount, &A::getAudioClipAt);
    }

    SequencerValidationResult run()
    {
        // No pass relies on what another one found; each builds its own sets and counts. The order
        // here only decides the order of the findings in the result.
        validatePadLanes();
        validatePadClips();
        validateSequenceBlocks();
        validateLocalPhrases();
        validateAudioAssets();
        validateAudioLanes();
        validateAudioClips();
        return result;
    }

private:
    void validatePadLanes()
    {
        // Both sets span all lanes, so a clash between two lanes is found when the later one is
        // reached.
        IdSet laneIds;
        std::unordered_set<int> pads;
        for (const auto* lane : padLanes)
        {
            validateUniqueNonZero(result, laneIds, lane->laneId, "PadLane");
            if (! isValidGlobalPadIndex(lane->globalPadIndex))
                result.addError(Code::InvalidValue, "PadLane has invalid globalPadIndex");
            // insert reports false when the pad is already taken, so three lanes on one pad give
            // two findings.
            if (! pads.insert(lane->globalPadIndex).second)
                result.addError(Code::DuplicateEntry, "Multiple PadLanes share one globalPadIndex");

            // Starts afresh for each lane and so finds only repeats within it. A clip listed by
            // two different lanes is left to validatePadClips, which counts over all lanes.
            IdSet listed;
            const PadClip* previous = nullptr;
            for (const auto clipId : lane->clipIds)
            {
                if (! listed.insert(clipId).second)
                    result.addError(Code::DuplicateEntry, "PadLane clipIds contain duplicate");

                const auto* clip = arrangement.findPadClip(clipId);
                // A missing clip has nothing to compare, so the walk moves on and leaves previous
                // alone. The next clip found is then measured against the last one that exists.
                if (clip == nullptr)
                {
                    result.addError(Code::BadReference, "PadLane references missing PadClip");
                    continue;
                }
                if (clip->globalPadIndex != lane->globalPadIndex)
                    result.addError(Code::BadReference, "PadLane references clip from another pad");
                // Order is by start tick, then by clip id: at the same start, clip 9 followed by
                // clip 4 is out of order. An id repeated side by side compares equal and adds no
                // order finding.
                if (previous != nullptr
                    && std::tie(clip->timelineStartTick, clip->clipId) < std::tie(previous->timelineStartTick, previous->clipId))
                    result.addError(Code::OutOfOrder, "PadLane clipIds are not timeline sorted");
                // Moves on even after an order finding, so one misplaced clip is not held against
                // all that follow: starts 0, 960, 480, 720 give a single finding, at 480.
                previous = clip;
            }
        }
    }

    // A local clip must lie wholly inside its phrase, and its end may touch the phrase's end. With
    // a phrase of 1920 ticks, a source start of 960 and a length of 960 fits, while a length of
    // 961 does not. A length of zero or less is not refused here; the caller's range check reports
    // it.
    bool localClipFits(const PadClip& clip) const
    {
        const auto* phrase = arrangement.findLocalPadPhrase(clip.localPhraseId);
        return phrase != nullptr && phrase->globalPadIndex == clip.globalPadIndex && clip.sourceStartTick >= 0
               && saturatingAdd(clip.sourceStartTick, clip.timelineLengthTicks) <= phrase->coordinateLengthTicks;
    }

    // A linked clip may run on past its pattern; only its source start must lie inside it.
    bool linkedClipFits(const PadClip& clip) const
    {
        const auto* pattern = patterns.findPattern(clip.sourcePatternId);
        const auto* phrase = patterns.findPadPhraseById(clip.sourcePatternId, clip.sourcePhraseId);
        // The null tests come first because patternMetrics needs a real pattern. The upper bound
        // is exclusive: in a pattern of 1920 ticks a source start of 1919 is accepted and 1920 is
        // refused, whatever the clip's length.
        return pattern != nullptr && phrase != nullptr && phrase->globalPadIndex == clip.globalPadIndex
               && clip.sourceStartTick >= 0 && clip.sourceStartTick < patternMetrics(*pattern).lengthTicks
               && clip.timelineLengthTicks > 0;
    }

    void validatePadClips()
    {
        // Counted once before the loop, so each clip costs one lookup instead of a search through
        // all lanes. The lambda returns a reference, which spares a copy of each id list.
        const auto inLanes = occurrencesInLists(padLanes, [](const PadLane& lane) -> const auto& { return lane.clipIds; });
        IdSet clipIds;
        for (const auto* clip : padClips)
        {
            validateUniqueNonZero(result, clipIds, clip->clipId, "PadClip");
            if (! isValidGlobalPadIndex(clip->globalPadIndex))
                result.addError(Code::InvalidValue, "PadClip has invalid globalPadIndex");
            if (clip->timelineStartTick < 0 || clip->timelineLengthTicks <= 0 || clip->sourceStartTick < 0)
                result.addError(Code::InvalidValue, "PadClip has invalid timeline/source range");
            // A count of 0 is a clip that no lane lists; 2 or more means several lanes list it, or
            // one lane lists it repeatedly.
            if (occurrencesOf(inLanes, clip->clipId) != 1)
                result.addError(Code::BadReference, "PadClip is not present in exactly one PadLane");

            // Local clips leave the loop inside this branch, since the tests after it concern
            // pattern links. Any other content kind is treated as linked.
            if (clip->contentKind == PadClipContentKind::localPhrase)
            {
                if (! localClipFits(*clip))
                    result.addError(Code::BadReference, "Local PadClip references invalid LocalPadPhrase or source range");
                continue;
            }
            // The id has no use in a linked clip: validateLocalPhrases counts only local clips as
            // users of a phrase, so a leftover id would not keep that phrase referenced.
            if (clip->localPhraseId != 0)
                result.addError(Code::BadReference, "Linked PadClip has non-zero localPhraseId");
            if (! linkedClipFits(*clip))
                result.addError(Code::BadReference, "Linked PadClip references invalid pattern phrase or source range");
        }
    }

    // Follows the links from block to clip. The opposite direction, a clip naming a block that
    // does not list it, is covered by validateArrangementTimeline.
    void validateSequenceBlocks()
    {
        IdSet blockIds;
        for (const auto* block : blocks)
        {
            validateUniqueNonZero(result, blockIds, block->blockId, "SequenceBlock");
            if (block->timelineStartTick < 0 || block->timelineLengthTicks <= 0)
                result.addError(Code::InvalidValue, "SequenceBlock has invalid timeline range");

            IdSet listed;
            for (const auto clipId : block->padClipIds)
            {
                if (! listed.insert(clipId).second)
                    result.addError(Code::DuplicateEntry, "SequenceBlock clipIds contain duplicate");

                const auto* clip = arrangement.findPadClip(clipId);
                // A clip names a single block, so a clip listed by two blocks with different ids
                // fails the comparison for at least one of them. The null test must stay first, as
                // the other branch reads the clip.
                if (clip == nullptr)
                    result.addError(Code::BadReference, "SequenceBlock references missing PadClip");
                else if (clip->sequenceBlockId != block->blockId)
                    result.addError(Code::BadReference, "PadClip sequenceBlockId does not match owning block");
            }
        }
    }

    // Checks the phrases, their events and the fit between events and the clips that use them. The
    // fit is tested for each pair of clip and event, so one event can be warned about several
    // times. A clip with source start 960 and length 960 covers ticks 960 to 1920; an event at
    // 1800 lasting 240 ends at 2040 and is warned about although it starts inside.
    void validateLocalPhrases()
    {
        // The local clips of each phrase, in clip order.
        std::unordered_map<std::uint64_t, std::vector<const PadClip*>> clipsOfPhrase;
        // Grouping the clips first lets each phrase find its users with one lookup. A clip whose
        // phrase does not exist ends up under an id that nobody asks for here; validatePadClips
        // reports it.
        for (const auto* clip : padClips)
            if (clip->contentKind == PadClipContentKind::localPhrase)
                clipsOfPhrase[clip->localPhraseId].push_back(clip);

        IdSet phraseIds;
        IdSet eventIds; // across all local phrases
        for (const auto* phrase : localPhrases)
        {
            validateUniqueNonZero(result, phraseIds, phrase->localPhraseId, "LocalPadPhrase");
            if (! isValidGlobalPadIndex(phrase->globalPadIndex) || phrase->coordinateLengthTicks <= 0)
                result.addError(Code::InvalidValue, "LocalPadPhrase has invalid pad or length");
            if (phrase->probabilityPercent < 0 || phrase->probabilityPercent > 99)
                result.addError(Code::InvalidValue, "LocalPadPhrase has probabilityPercent outside 0..99");

            // The iterator is used again after the events: a phrase without users gets the error
            // below and skips the comparison with clips.
            const auto users = clipsOfPhrase.find(phrase->localPhraseId);
            if (users == clipsOfPhrase.end())
                result.addError(Code::BadReference, "LocalPadPhrase has no PadClip references");

            const auto& events = phrase->events;
            for (std::size_t index = 0; index < events.size(); ++index)
            {
                validateUniqueNonZero(result, eventIds, events[index].eventId, "LocalPadEvent");
                validatePadEvent(result, events[index], phrase->coordinateLengthTicks, "LocalPadEvent",
                                 SequencerValidationSeverity::Warning);
                // The index test keeps the first event from reading an element before the start of
                // the list.
                if (index > 0 && isOutOfOrder(events[index - 1], events[index]))
                    result.addError(Code::OutOfOrder, "LocalPadPhrase events are not sorted");
            }

            // Legal, but that clip does not play the event.
            if (users != clipsOfPhrase.end())
                for (const auto* clip : users->second)
                    for (const auto& event : events)
                        if (event.startTick < clip->sourceStartTick
                            || saturatingAdd(event.startTick, event.lengthTicks)
                                   > saturatingAdd(clip->sourceStartTick, clip->timelineLengthTicks))
                            result.addWarning(Code::InvalidValue, "LocalPadEvent is outside one referencing clip source range");
        }
    }

    // A single filled text is enough to make it a reference that has to pass the checks.
    static bool isEmptyReference(const domain::AudioAssetReference& reference) noexcept
    {
        return reference.assetId.empty() && reference.packageRelativeAssetPath.empty() && reference.displayName.empty()
               && reference.fileExtension.empty() && reference.contentHash.empty();
    }

    void validateAudioAssets()
    {
        IdSet assetIds;
        for (const auto* metadata : assets)
        {
            validateUniqueNonZero(result, assetIds, metadata->audioAssetId, "AudioAssetMetadata");
            // Plain ordered comparisons: a rate that is not a number is not caught here.
            if (metadata->sourceLengthSamples <= 0 || metadata->sourceSampleRate <= 0.0 || metadata->numChannels < 1
                || metadata->numChannels > 8)
                result.addError(Code::InvalidValue, "AudioAssetMetadata has invalid source metadata");

            const auto& reference = metadata->asset;
            // Metadata without any reference is accepted. Once one field is set, the asset id and
            // the path both have to hold up.
            if (isEmptyReference(reference))
                continue;
            if (reference.assetId.empty())
                result.addError(Code::BadReference, "AudioAssetMetadata asset reference has empty asset id");
            if (! domain::isPackageRelativeAssetPath(reference.packageRelativeAssetPath))
                result.addError(Code::BadReference, "AudioAssetMetadata asset path must be package-relative under assets/");
        }
    }

    // Works like validatePadLanes, except that a clip belongs to a lane by lane id and not by pad.
    // Repeats are looked for within one lane; the count across lanes is made in
    // validateAudioClips.
    void validateAudioLanes()
    {
        IdSet laneIds;
        for (const auto* lane : audioLanes)
        {
            validateUniqueNonZero(result, laneIds, lane->audioLaneId, "AudioLane");
            IdSet listed;
            const AudioClip* previous = nullptr;
            for (const auto clipId : lane->audioClipIds)
            {
                if (! listed.insert(clipId).second)
                    result.addError(Code::DuplicateEntry, "AudioLane clipIds contain duplicate");

                const auto* clip = arrangement.findAudioClip(clipId);
                if (clip == nullptr)
                {
                    result.addError(Code::BadReference, "AudioLane references missing AudioClip");
                    continue;
                }
                if (clip->audioLaneId != lane->audioLaneId)
                    result.addError(Code::BadReference, "AudioLane references clip from another lane");
                // Clips with the same start must rise by clip id, which gives each set of clips
                // one accepted order.
                if (previous != nullptr
                    && std::tie(clip->timelineStartTick, clip->audioClipId)
                           < std::tie(previous->timelineStartTick, previous->audioClipId))
                    result.addError(Code::OutOfOrder, "AudioLane clipIds are not timeline sorted");
                previous = clip;
            }
        }
    }

    // Checks a clip's lane, its range in the asset and its own settings. The limits of gain and
    // pan are themselves allowed. The two fades may meet but not overlap: a clip of 960 ticks
    // passes with fades of 480 and 480, and fails with 480 and 481.
    void validateAudioClips()
    {
        const auto inLanes = occurrencesInLists(audioLanes, [](const AudioLane& lane) -> const auto& { return lane.audioClipIds; });
        IdSet clipIds;
        for (const auto* clip : audioClips)
        {
            validateUniqueNonZero(result, clipIds, clip->audioClipId, "AudioClip");
            // One finding covers both an unknown lane id and a wrong count. A clip listed exactly
            // once, but by a lane other than the one it names, passes here and is reported by
            // validateAudioLanes.
            if (arrangement.findAudioLane(clip->audioLaneId) == nullptr || occurrencesOf(inLanes, clip->audioClipId) != 1)
                result.addError(Code::BadReference, "AudioClip is not present in exactly one existing AudioLane");

            AudioAssetMetadata metadata;
            // The metadata is read only after a successful lookup, so a missing asset gives one
            // finding and no range finding. The range may end exactly at the asset's end: with
            // 48000 samples, start 40000 and length 8000 passes, length 8001 does not.
            if (! arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata))
                result.addError(Code::BadReference, "AudioClip references missing AudioAssetMetadata");
            else if (clip->sourceStartSample < 0 || clip->sourceLengthSamples <= 0
                     || saturatingAdd(clip->sourceStartSample, clip->sourceLengthSamples) > metadata.sourceLengthSamples)
                result.addError(Code::InvalidValue, "AudioClip source range exceeds asset metadata");

            // Plain ordered comparisons: a gain that is not a number is not caught here.
            if (clip->timelineStartTick < 0 || clip->timelineLengthTicks <= 0 || clip->gainDb < -96.0f || clip->gainDb > 24.0f
                || clip->panPercent < -100 || clip->panPercent > 100 || clip->fadeInTicks < 0 || clip->fadeOutTicks < 0
                || saturatingAdd(clip->fadeInTicks, clip->fadeOutTicks) > clip->timelineLengthTicks)
                result.addError(Code::InvalidValue, "AudioClip has invalid timeline, gain, pan, or fade range");
        }
    }

    const SequencerPatternEngine& patterns;
    const SequencerArrangementEngine& arrangement;
    // These lists are filled in the constructor and hold no null pointers.
    std::vector<const PadLane*> padLanes;
    std::vector<const PadClip*> padClips;
    std::vector<const SequenceBlock*> blocks;
    std::vector<const LocalPadPhrase*> localPhrases;
    std::vector<const AudioAssetMetadata*> assets;
    std::vector<const AudioLane*> audioLanes;
    std::vector<const AudioClip*> audioClips;
    SequencerValidationResult result;
};
} // namespace

SequencerValidationResult validateArrangementEngine(const SequencerPatternEngine& patterns,
                                                    const SequencerArrangementEngine& arrangement)
{
    // The validator is a temporary, so its pointer lists are gone when the call ends.
    return ArrangementValidator(patterns, arrangement).run();
}

// Starts from the clips and follows each one to the block it names, the reverse of
// validateSequenceBlocks. If clip 7 names block 3 and that block lists only 5 and 6, the clip is
// reported.
SequencerValidationResult validateArrangementTimeline(const SequencerPatternEngine&,
                                                      const SequencerArrangementEngine& arrangement)
{
    SequencerValidationResult result;
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
    {
        const auto* clip = arrangement.getPadClipAt(index);
        // A block id of 0 means the clip belongs to no block, which is legal here.
        if (clip == nullptr || clip->sequenceBlockId == 0)
            continue;

        const auto* block = arrangement.findSequenceBlock(clip->sequenceBlockId);
        if (block == nullptr)
            result.addError(Code::TimelineOwnership, "Timeline PadClip references missing SequenceBlock");
        else if (std::find(block->padClipIds.begin(), block->padClipIds.end(), clip->clipId) == block->padClipIds.end())
            result.addError(Code::TimelineOwnership, "Timeline PadClip is missing from owning SequenceBlock");
    }
    return result;
}

} // namespace nolk::sequencer
