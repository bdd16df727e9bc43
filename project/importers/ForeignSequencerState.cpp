/*
 * Builds the sequencer state as JSON from patterns an importer has already decoded. The free
 * functions each turn one piece, such as an event, phrase, pattern or sequence, into a JSON
 * object, and writeForeignSequencerState wraps the finished engine parts into the final text.
 * ForeignSongArrangement is the part with state: each appendBlock copies patterns to the current
 * end of the song under ids of its own, and state() writes out what has gathered. Song copies
 * refer back to their patterns by id, so patterns need their ids before blocks are appended.
 */
#include "project/importers/ForeignSequencerState.h"

#include "project/importers/ForeignImportLayout.h"
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueWriters.h"
#include "sequencer/PadEventJson.h"
#include "sequencer/SequencerJsonReaders.h"

#include <algorithm>
#include <stdexcept>

namespace nolk::project
{
namespace
{
using sequencer::idArray;
using sequencer::jsonIdValue;
using sequencer::jsonTickValue;

// A real empty array is written as [], where a default var would be written as null.
juce::Array<juce::var> noItems()
{
    return {};
}
} // namespace

juce::var makeForeignPadEventVar(const ForeignPadEvent& event, std::uint64_t eventId)
{
    sequencer::PadEvent padEvent;
    padEvent.eventId = eventId;
    padEvent.startTick = event.startTick;
    // The casts check nothing, so the importer must have brought the values into range first: 0 to
    // 255 for velocity, key and slice number, -128 to 127 for nudge and pan.
    padEvent.velocity = static_cast<std::uint8_t>(event.velocity);
    padEvent.nudgePercent = static_cast<std::int8_t>(event.nudgePercent);
    padEvent.key = static_cast<std::uint8_t>(event.key);
    padEvent.panPercent = static_cast<std::int8_t>(event.panPercent);
    padEvent.sliceNumber = static_cast<std::uint8_t>(event.sliceNumber);

    // The var shares ownership of the object by reference count, so it is not deleted here. The
    // length goes to the writer as an argument of its own.
    auto* object = new juce::DynamicObject();
    sequencer::writePadEventFields(*object, padEvent, event.lengthTicks);
    return juce::var(object);
}

ForeignEventCount::ForeignEventCount(std::int64_t maximumEvents, std::string tooLargeMessage)
    : maximum(maximumEvents), tooLarge(std::move(tooLargeMessage))
{
}

void ForeignEventCount::add(std::size_t count)
{
    // Added before the test, so the maximum itself is allowed: with a limit of 200000, event
    // 200000 passes and the next one throws.
    written += static_cast<std::int64_t>(count);

    if (written > maximum)
        throw std::runtime_error(tooLarge);
}

// Group 0 gives 'A' and 3 gives 'D'; there is no range check, and the letters end at group 25.
char foreignGroupLetter(int group)
{
    return static_cast<char>('A' + group);
}

// The signature is fixed at 4/4, so the pattern's bars must be counted as bars of 384 ticks,
// whatever signature the transport is given.
juce::var makeForeignPatternObject(const ForeignPattern& pattern, int group, const juce::String& name,
                                   int swingPercent, const juce::Array<juce::var>& phrases)
{
    return makeJsonObject({ { "patternId", jsonIdValue(pattern.patternId) },
                            { "groupIndex", group },
                            { "name", name },
                            { "bars", pattern.bars },
                            { "signatureNumerator", foreignPatternNumerator },
                            { "signatureDenominator", foreignPatternDenominator },
                            { "timing", 4 },
                            { "swingPercent", swingPercent },
                            { "humanizePercent", 0 },
                            { "probabilityPercent", 0 },
                            { "padPhrases", phrases } });
}

// The phrase id written here is the one the song's copies name as originPhraseId, so both must be
// built from the same phrase.
juce::var makeForeignPhraseObject(const ForeignPatternPhrase& phrase, const juce::Array<juce::var>& events)
{
    return makeJsonObject({ { "phraseId", jsonIdValue(phrase.phraseId) },
                            { "globalPadIndex", phrase.globalPadIndex },
                            { "events", events } });
}

juce::var makeForeignSequenceObject(int sequenceNumber, const juce::String& name, int bars, double tempoBpm,
                                    const juce::Array<juce::var>& slots)
{
    return makeJsonObject({ { "sequenceNumber", sequenceNumber },
                            { "name", name },
                            { "bars", bars },
                            { "tempoBpm", tempoBpm },
                            { "signatureNumerator", foreignPatternNumerator },
                            { "signatureDenominator", foreignPatternDenominator },
                            { "patternSlots", slots } });
}

// With the start fixed at 0, the patterns of a sequence lie over one another from its first tick;
// appendBlock does the same by giving the clips of a block one start.
juce::var makeForeignPatternSlot(int group, std::uint64_t patternId)
{
    return makeJsonObject(
        { { "groupIndex", group }, { "patternId", jsonIdValue(patternId) }, { "startTick", jsonTickValue(0) } });
}

juce::Array<juce::var> makeForeignPatternSlots(const ForeignPatternTable& table, int sequenceNumber)
{
    juce::Array<juce::var> slots;

    // The key sorts by sequence first and group second, so the walk begins at the sequence's
    // lowest group and ends at the next sequence. With keys (2,0), (2,3) and (3,0), sequence 2
    // gives slots for groups 0 and 3; a sequence without entries gives an empty array.
    for (auto found = table.lower_bound({ sequenceNumber, 0 });
         found != table.end() && found->first.first == sequenceNumber; ++found)
        slots.add(makeForeignPatternSlot(found->first.second, found->second.patternId));

    return slots;
}

// The three engine parts are embedded as given. Nothing here matches the pattern ids in the slots
// and the arrangement against the pattern engine, so the caller must build all three from the same
// data.
std::string writeForeignSequencerState(double tempoBpm, int signatureNumerator, int playbackSequenceNumber,
                                       const juce::var& patternEngine, const juce::var& sequenceEngine,
                                       const juce::var& arrangement)
{
    const auto transport = makeJsonObject({ { "bpm", tempoBpm },
                                            { "signatureNumerator", signatureNumerator },
                                            { "signatureDenominator", foreignPatternDenominator },
                                            { "playheadTick", jsonTickValue(0) } });
    const auto playback = makeJsonObject({ { "activePlaybackSequenceNumber", playbackSequenceNumber },
                                           { "activePlaybackPatternId", jsonIdValue(0) } });

    return writeMultiLineJson(makeJsonObject({ { "version", 2 },
                                               { "SongName", "SONG" },
                                               { "Transport", transport },
                                               { "Playback", playback },
                                               { "PatternEngine", patternEngine },
                                               { "SequenceEngine", sequenceEngine },
                                               { "Arrangement", arrangement } }));
}

juce::var buildEmptyArrangementState()
{
    // A limit of 0 is enough, as no block is appended. The count is a named variable because the
    // constructor takes a non-const reference, to which a temporary cannot bind.
    ForeignEventCount none(0, {});
    return ForeignSongArrangement(none).state();
}

ForeignSongArrangement::ForeignSongArrangement(ForeignEventCount& eventCount) : events(eventCount) {}

// Adds one sequence to the end of the song, with a local phrase and a clip for each phrase that
// has events. Returns false and leaves the song position alone when that yields no clip. A throw
// from the event count can leave clips without their block, so the arrangement must be discarded
// then.
bool ForeignSongArrangement::appendBlock(int sequenceNumber, std::int64_t sequenceLength,
                                         const std::vector<const ForeignPattern*>& patterns)
{
    // Taken first because every clip names its block, though the block object is written last.
    const auto blockId = blockIds.take();
    std::uint64_t sourcePatternId = 0;
    std::vector<std::uint64_t> blockClips;

    for (const auto* pattern : patterns)
    {
        // A 768-tick pattern in a 384-tick sequence is cut to 384; a 384-tick pattern in a
        // 768-tick sequence stays 384 and is not repeated.
        const auto clipLength = std::min(sequenceLength, pattern->lengthTicks);

        // Stands before the length test, so the first pattern with an id other than 0 becomes the
        // block's source even if it adds no clip.
        if (sourcePatternId == 0)
            sourcePatternId = pattern->patternId;

        if (clipLength <= 0)
            continue;

        for (const auto& phrase : pattern->phrases)
        {
            if (phrase.events.empty())
                continue;

            // Counted before the copies are made, so that a song over the limit stops before their
            // memory is used.
            events.add(phrase.events.size());

            // Every use gets fresh phrase and event ids, so a pattern appearing in two blocks
            // yields two independent copies.
            const auto localPhraseId = localPhraseIds.take();
            juce::Array<juce::var> eventObjects;

            for (const auto& event : phrase.events)
                eventObjects.add(makeForeignPadEventVar(event, localEventIds.take()));

            // The events are copied whole and keep the pattern's full length as their coordinates,
            // even when the clip is shorter; only the clip's length carries the cut.
            localPhraseObjects.add(makeJsonObject({ { "localPhraseId", jsonIdValue(localPhraseId) },
                                                    { "globalPadIndex", phrase.globalPadIndex },
                                                    { "coordinateLengthTicks", jsonTickValue(pattern->lengthTicks) },
                                                    { "originPatternId", jsonIdValue(pattern->patternId) },
                                                    { "originPhraseId", jsonIdValue(phrase.phraseId) },
                                                    { "events", eventObjects } }));

            const auto clipId = clipIds.take();
            clipObjects.add(makeJsonObject({ { "clipId", jsonIdValue(clipId) },
                                             { "sequenceBlockId", jsonIdValue(blockId) },
                                             { "globalPadIndex", phrase.globalPadIndex },
                                             { "timelineStartTick", jsonTickValue(songPosition) },
                                             { "timelineLengthTicks", jsonTickValue(clipLength) },
                                             { "sourceStartTick", jsonTickValue(0) },
                                             { "contentKind", "localPhrase" },
                                             { "sourcePatternId", jsonIdValue(pattern->patternId) },
                                             { "sourcePhraseId", jsonIdValue(phrase.phraseId) },
                                             { "localPhraseId", jsonIdValue(localPhraseId) } }));

            blockClips.push_back(clipId);
            // The clip is listed twice, under its block and under its pad's lane, and both lists
            // must agree. A lane comes into being with the pad's first clip.
            laneClips[phrase.globalPadIndex].push_back(clipId);
        }
    }

    if (blockClips.empty())
    {
        // No clip was written with this id, so the next block can use it.
        blockIds.giveBack();
        return false;
    }

    blockObjects.add(makeJsonObject({ { "blockId", jsonIdValue(blockId) },
                                      { "sourceSequenceNumber", sequenceNumber },
                                      { "sourcePatternId", jsonIdValue(sourcePatternId) },
                                      { "timelineStartTick", jsonTickValue(songPosition) },
                                      { "timelineLengthTicks", jsonTickValue(sequenceLength) },
                                      { "padClipIds", idArray(blockClips) } }));
    // Advances by the sequence's length, not the clips': from 0, sequences of 768 and 384 ticks
    // start at 0 and 768, and the next one at 1152.
    songPosition += sequenceLength;
    return true;
}

juce::var ForeignSongArrangement::state() const
{
    juce::Array<juce::var> lanes;
    // Lanes are numbered afresh on each call, so calling again without a new block gives the same
    // ids.
    std::uint64_t laneId = 1;

    for (const auto& [pad, clips] : laneClips)
        lanes.add(makeJsonObject(
            { { "laneId", jsonIdValue(laneId++) }, { "globalPadIndex", pad }, { "clipIds", idArray(clips) } }));

    // Each counter is the id the next new element would take. The lane counter must be read after
    // the loop: three lanes take 1 to 3 and leave 4. The audio counters stay at 1 because no audio
    // items are written.
    const auto idCounters = makeJsonObject({ { "nextPadLaneId", jsonIdValue(laneId) },
                                             { "nextPadClipId", jsonIdValue(clipIds.peek()) },
                                             { "nextSequenceBlockId", jsonIdValue(blockIds.peek()) },
                                             { "nextLocalPhraseId", jsonIdValue(localPhraseIds.peek()) },
                                             { "nextLocalEventId", jsonIdValue(localEventIds.peek()) },
                                             { "nextAudioLaneId", jsonIdValue(1) },
                                             { "nextAudioClipId", jsonIdValue(1) } });

    return makeJsonObject({ { "SongTimelineGrid", "1/16" },
                            { "PadLanes", lanes },
                            { "PadClips", clipObjects },
                            { "SequenceBlocks", blockObjects },
                            { "LocalPadPhrases", localPhraseObjects },
                            { "AudioAssets", noItems() },
                            { "AudioLanes", noItems() },
                            { "AudioClips", noItems() },
                            { "IdCounters", idCounters } });
}

} // namespace nolk::project
