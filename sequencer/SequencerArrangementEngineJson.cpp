/*
 * Turns the arrangement engine into a juce::var tree and back. Saving passes each list through one
 * writer function per record type, then adds the grid and the id counters. Loading mirrors this: a
 * reader yields a record or nothing, AdmittedIds refuses zero and repeated ids, and the survivors
 * gather in a fresh engine that replaces the old one only at the end. The order matters there:
 * audio lanes and assets before the audio clips that name them, counters before the id lists are
 * rebuilt, and the lists before empty lanes are removed.
 */
#include "sequencer/SequencerArrangementEngine.h"

#include "sequencer/ArrangementStateJson.h"
#include "sequencer/ArrangementTickMath.h"
#include "sequencer/InclusiveRange.h"
#include "sequencer/PadEventJson.h"
#include "sequencer/SequencerJsonReaders.h"
#include "sequencer/realtime/PadAddress.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

// The "Arrangement" object of the sequencer state. The loader repairs by dropping: a record
// that fails its checks is left out and the rest loads. The id lists of lanes and blocks are
// never read; they are rebuilt from the records, so a damaged list costs nothing.

namespace nolk::sequencer
{
using namespace arrangement;

namespace
{
namespace key
{
// These strings are the saved format. Readers and writers share each constant, so a changed string
// makes documents saved before it read as if the property were missing.
const juce::Identifier songTimelineGrid { "SongTimelineGrid" };
const juce::Identifier padLanes { "PadLanes" };
const juce::Identifier padClips { "PadClips" };
const juce::Identifier sequenceBlocks { "SequenceBlocks" };
const juce::Identifier localPadPhrases { "LocalPadPhrases" };
const juce::Identifier audioAssets { "AudioAssets" };
const juce::Identifier audioLanes { "AudioLanes" };
const juce::Identifier audioClips { "AudioClips" };
const juce::Identifier midiClips { "MidiClips" };
const juce::Identifier idCounters { "IdCounters" };

const juce::Identifier laneId { "laneId" };
// Shared by pad lanes, pad clips and local phrases. Several other keys here also serve more than
// one record type, such as timelineStartTick and muted, so changing one changes every record that
// uses it.
const juce::Identifier globalPadIndex { "globalPadIndex" };
const juce::Identifier clipIds { "clipIds" };

const juce::Identifier clipId { "clipId" };
const juce::Identifier sequenceBlockId { "sequenceBlockId" };
const juce::Identifier timelineStartTick { "timelineStartTick" };
const juce::Identifier timelineLengthTicks { "timelineLengthTicks" };
const juce::Identifier sourceStartTick { "sourceStartTick" };
const juce::Identifier contentKind { "contentKind" };
const juce::Identifier sourcePatternId { "sourcePatternId" };
const juce::Identifier sourcePhraseId { "sourcePhraseId" };
const juce::Identifier localPhraseId { "localPhraseId" };

const juce::Identifier blockId { "blockId" };
const juce::Identifier sourceSequenceNumber { "sourceSequenceNumber" };
const juce::Identifier padClipIds { "padClipIds" };

const juce::Identifier probabilityPercent { "probabilityPercent" };
const juce::Identifier coordinateLengthTicks { "coordinateLengthTicks" };
const juce::Identifier originPatternId { "originPatternId" };
const juce::Identifier originPhraseId { "originPhraseId" };
const juce::Identifier events { "events" };

const juce::Identifier startTick { "startTick" };
const juce::Identifier lengthTicks { "lengthTicks" };
const juce::Identifier velocity { "velocity" };
const juce::Identifier keyNumber { "key" };
const juce::Identifier panPercent { "panPercent" };

const juce::Identifier audioAssetId { "audioAssetId" };
const juce::Identifier sourceLengthSamples { "sourceLengthSamples" };
const juce::Identifier sourceSampleRate { "sourceSampleRate" };
const juce::Identifier numChannels { "numChannels" };
const juce::Identifier asset { "asset" };
const juce::Identifier assetId { "assetId" };
const juce::Identifier packageRelativeAssetPath { "packageRelativeAssetPath" };
const juce::Identifier displayName { "displayName" };
const juce::Identifier fileExtension { "fileExtension" };
const juce::Identifier contentHash { "contentHash" };

const juce::Identifier audioLaneId { "audioLaneId" };
const juce::Identifier outputRouteId { "outputRouteId" };
const juce::Identifier autoRemoveWhenEmpty { "autoRemoveWhenEmpty" };
const juce::Identifier audioClipIds { "audioClipIds" };

const juce::Identifier audioClipId { "audioClipId" };
const juce::Identifier sourceStartSample { "sourceStartSample" };
const juce::Identifier gainDb { "gainDb" };
const juce::Identifier fadeInTicks { "fadeInTicks" };
const juce::Identifier fadeOutTicks { "fadeOutTicks" };
const juce::Identifier reverse { "reverse" };
const juce::Identifier holdTempo { "holdTempo" };
const juce::Identifier muted { "muted" };

const juce::Identifier midiClipId { "midiClipId" };
const juce::Identifier audioTrackId { "audioTrackId" };
const juce::Identifier sourceLengthTicks { "sourceLengthTicks" };
const juce::Identifier notes { "notes" };
const juce::Identifier noteId { "noteId" };

const juce::Identifier nextPadLaneId { "nextPadLaneId" };
const juce::Identifier nextPadClipId { "nextPadClipId" };
const juce::Identifier nextSequenceBlockId { "nextSequenceBlockId" };
const juce::Identifier nextLocalPhraseId { "nextLocalPhraseId" };
const juce::Identifier nextLocalEventId { "nextLocalEventId" };
const juce::Identifier nextAudioLaneId { "nextAudioLaneId" };
const juce::Identifier nextAudioClipId { "nextAudioClipId" };
const juce::Identifier nextMidiClipId { "nextMidiClipId" };
const juce::Identifier nextMidiNoteId { "nextMidiNoteId" };
} // namespace key

// Only this name is compared when reading. The linked name below is written but never tested for,
// because any other text counts as linked.
const char* const localPhraseKindName = "localPhrase";
const char* const linkedPhraseKindName = "linkedPatternPhrase";

// Readers: thin forms of the checked readers ------------------------------------------------

std::uint64_t uint64Property(const juce::var& object, const juce::Identifier& property)
{
    // Callers treat 0 as "no id": it drops a record when it is the record's own id, and means
    // "refers to nothing" in a field such as sequenceBlockId.
    return readJsonId(jsonMember(object, property));
}

// A tick, or nothing for a value too large to be one; the caller drops the record.
std::optional<std::int64_t> tickProperty(const juce::var& object, const juce::Identifier& property,
                                         std::int64_t fallback = 0)
{
    // The fallback is 0 for all callers except the source length of a MIDI clip, which passes a
    // computed one.
    return readJsonTick(jsonMember(object, property), fallback);
}

// No range is tested here. The callers keep the value as a full int until it has been checked and
// only then narrow it to the field's type.
int intProperty(const juce::var& object, const juce::Identifier& property, int fallback)
{
    return readJsonInt32(jsonMember(object, property), fallback);
}

bool flagProperty(const juce::var& object, const juce::Identifier& property)
{
    // This is var's own conversion, so a void value gives false and a number other than 0 gives
    // true.
    return static_cast<bool>(jsonMember(object, property));
}

// A JSON string; anything else reads as empty.
juce::String stringProperty(const juce::var& object, const juce::Identifier& property)
{
    const auto value = jsonMember(object, property);
    return value.isString() ? value.toString() : juce::String();
}

// A tick that lies on the timeline (0..limit).
bool isTimelineTick(const std::optional<std::int64_t>& tick) noexcept
{
    return tick.has_value() && isInRange(*tick, 0, timelineLimit);
}

// A positive length that fits the timeline.
bool isTimelineLength(const std::optional<std::int64_t>& length) noexcept
{
    // This looks at the length alone. A start of timelineLimit and a length of 1 each pass, though
    // their sum is timelineLimit + 1, so the readers of pad clips and blocks also call
    // isRangeOnTimeline.
    return length.has_value() && isInRange(*length, 1, timelineLimit);
}

// Visits in document order, which decides who wins when two records share an id. A missing list or
// a property that is not an array gives no visits, and elements that are not objects are passed
// over, so neither makes the load fail.
template <typename Visit>
void forEachObject(const juce::var& object, const juce::Identifier& property, Visit&& visit)
{
    if (const auto* elements = jsonArrayMember(object, property))
        for (const auto& element : *elements)
            if (isJsonObject(element))
                visit(element);
}

// The ids of one kind seen so far: the first record with an id wins, later ones are dropped,
// since every lookup by id would find only the first.
class AdmittedIds
{
public:
    // True when the id is new (and not 0); it is then remembered.
    bool admit(std::uint64_t id)
    {
        // The test for 0 comes first, so 0 never enters the set. Offering 5, 5, 9 gives true,
        // false, true and leaves 9 as the highest.
        if (id == 0 || ! ids.insert(id).second)
            return false;
        highestId = std::max(highestId, id);
        return true;
    }

    // Raises the highest id without admitting it (MIDI notes of a clip that is then dropped).
    void note(std::uint64_t id) noexcept { highestId = std::max(highestId, id); }

    bool contains(std::uint64_t id) const { return ids.contains(id); }

    std::uint64_t highest() const noexcept { return highestId; }

private:
    // Holds admitted ids only. An id passed to note() raises highestId but is not found by
    // contains().
    std::unordered_set<std::uint64_t> ids;
    // Stays 0 while nothing has been seen. It is the lower bound for the next id of this kind, so
    // it must never go down.
    std::uint64_t highestId { 0 };
};

SongTimelineGrid readGrid(const juce::var& object)
{
    // Trimming and ignoring case apply to "NO" and "BAR"; the names tested further down must match
    // in case as well.
    const auto text = stringProperty(object, key::songTimelineGrid).trim();
    if (text.equalsIgnoreCase("NO"))
        return SongTimelineGrid::NoSnap;
    if (text.equalsIgnoreCase("BAR"))
        return SongTimelineGrid::Bar;

    // The expected text comes from songTimelineGridName, which the writer uses too, so a name
    // altered there changes what is saved and what is recognised together.
    for (const auto grid : { SongTimelineGrid::HalfBar, SongTimelineGrid::Quarter, SongTimelineGrid::Eighth,
                             SongTimelineGrid::Sixteenth, SongTimelineGrid::ThirtySecond })
        if (text == songTimelineGridName(grid))
            return grid;

    // Missing, non-string and unknown text all end here. The grid never makes a load fail.
    return SongTimelineGrid::Sixteenth;
}

// Record readers: nothing when the record fails its checks -----------------------------------

std::optional<PadEvent> readLocalEvent(const juce::var& object)
{
    const auto start = tickProperty(object, key::startTick);
    const auto length = tickProperty(object, key::lengthTicks);

    PadEvent event;
    // readPadEventFields has to supply eventId, since nothing else here sets it and loadFromVar
    // admits the event by that id. The start and length assigned below replace whatever it left in
    // those two fields.
    if (! readPadEventFields(object, event) || ! isTimelineTick(start) || ! isTimelineLength(length))
        return std::nullopt;

    // The loader does not hold an event against its phrase's length: editing produces such
    // events, and they stay unheard.
    event.startTick = *start;
    event.lengthTicks = *length;
    return event;
}

// The phrase's own fields; its events are read only when it is kept.
std::optional<LocalPadPhrase> readLocalPhraseFields(const juce::var& object)
{
    const int pad = intProperty(object, key::globalPadIndex, 255);
    const int probability = intProperty(object, key::probabilityPercent, 0);
    const auto coordinateLength = tickProperty(object, key::coordinateLengthTicks);

    LocalPadPhrase phrase;
    phrase.localPhraseId = uint64Property(object, key::localPhraseId);
    // Probability ends at 99, so a phrase with 100 is dropped together with its events. It is not
    // clamped.
    if (phrase.localPhraseId == 0 || ! isValidGlobalPadIndex(pad) || ! isInRange(probability, 0, 99)
        || ! isTimelineLength(coordinateLength))
        return std::nullopt;

    // The cast must follow the range test above: an unchecked 256 would wrap to 0 and move the
    // phrase to another pad.
    phrase.globalPadIndex = static_cast<std::uint8_t>(pad);
    phrase.probabilityPercent = probability;
    phrase.coordinateLengthTicks = *coordinateLength;
    // The two origin ids are taken as read. Loading does not look them up, and a phrase is kept
    // whatever they hold.
    phrase.originPatternId = uint64Property(object, key::originPatternId);
    phrase.originPhraseId = uint64Property(object, key::originPhraseId);
    return phrase;
}

std::optional<PadClip> readPadClip(const juce::var& object)
{
    const int pad = intProperty(object, key::globalPadIndex, 255);
    const auto start = tickProperty(object, key::timelineStartTick);
    const auto length = tickProperty(object, key::timelineLengthTicks);
    const auto sourceStart = tickProperty(object, key::sourceStartTick);

    PadClip clip;
    clip.clipId = uint64Property(object, key::clipId);
    // The order of these tests matters. isRangeOnTimeline dereferences start and length, so it has
    // to stand behind the two tests that reject an empty optional; || stops at the first failure.
    if (clip.clipId == 0 || ! isValidGlobalPadIndex(pad) || ! isTimelineTick(start) || ! isTimelineLength(length)
        || ! isRangeOnTimeline(*start, *length, timelineLimit) || ! isTimelineTick(sourceStart))
        return std::nullopt;

    // The block may not exist. rebuildIdListsAfterLoad looks it up and resets this id to 0 when
    // the block was not loaded.
    clip.sequenceBlockId = uint64Property(object, key::sequenceBlockId);
    clip.globalPadIndex = static_cast<std::uint8_t>(pad);
    clip.timelineStartTick = *start;
    clip.timelineLengthTicks = *length;
    clip.sourceStartTick = *sourceStart;
    // Missing or unknown text makes a linked clip instead of dropping the record. The choice has a
    // consequence later: only local clips are removed when their phrase is absent.
    clip.contentKind = stringProperty(object, key::contentKind) == localPhraseKindName
                           ? PadClipContentKind::localPhrase
                           : PadClipContentKind::linkedPatternPhrase;
    clip.sourcePatternId = uint64Property(object, key::sourcePatternId);
    clip.sourcePhraseId = uint64Property(object, key::sourcePhraseId);
    clip.localPhraseId = uint64Property(object, key::localPhraseId);
    return clip;
}

std::optional<SequenceBlock> readSequenceBlock(const juce::var& object)
{
    const int sequenceNumber = intProperty(object, key::sourceSequenceNumber, 0);
    const auto start = tickProperty(object, key::timelineStartTick);
    const auto length = tickProperty(object, key::timelineLengthTicks);

    SequenceBlock block;
    block.blockId = uint64Property(object, key::blockId);
    // As for pad clips, the optionals must be known to hold a value before isRangeOnTimeline reads
    // them. The sequence number is not among the tests, since a bad one is replaced and does not
    // cost the block.
    if (block.blockId == 0 || ! isTimelineTick(start) || ! isTimelineLength(length)
        || ! isRangeOnTimeline(*start, *length, timelineLimit))
        return std::nullopt;

    // A number no sequence can have marks no sequence: the block plays on as a pattern block.
    block.sourceSequenceNumber = static_cast<std::uint8_t>(isInRange(sequenceNumber, 0, 255) ? sequenceNumber : 0);
    block.sourcePatternId = uint64Property(object, key::sourcePatternId);
    block.timelineStartTick = *start;
    block.timelineLengthTicks = *length;
    // padClipIds is still empty here. Until rebuildIdListsAfterLoad has run, a block does not know
    // its clips.
    return block;
}

std::optional<PadLane> readPadLane(const juce::var& object)
{
    const int pad = intProperty(object, key::globalPadIndex, 255);
    PadLane lane;
    lane.laneId = uint64Property(object, key::laneId);
    // Two lanes may name the same pad and both pass here. Which of them receives the clips is
    // settled in rebuildIdListsAfterLoad.
    if (lane.laneId == 0 || ! isValidGlobalPadIndex(pad))
        return std::nullopt;

    lane.globalPadIndex = static_cast<std::uint8_t>(pad);
    return lane;
}

bool isEmptyReference(const domain::AudioAssetReference& reference) noexcept
{
    // All five fields must be empty. A reference with only a display name therefore counts as
    // filled, and its path is put to the package test.
    return reference.assetId.empty() && reference.packageRelativeAssetPath.empty() && reference.displayName.empty()
           && reference.fileExtension.empty() && reference.contentHash.empty();
}

// One copy is added for each dropped asset, so the same sentence can appear several times in the
// list.
const char* const assetOutsidePackageRepair
    = "Timeline audio asset path is not inside the package's assets folder; its clips were left out.";

// An asset whose reference names a path outside the package's assets folder would have the
// engine open any file on the disk, and the next save would write the path back: it is
// dropped, with its clips, and the repair is reported. An empty reference stays allowed.
bool namesPathOutsideAssets(const domain::AudioAssetReference& reference)
{
    return ! isEmptyReference(reference) && ! domain::isPackageRelativeAssetPath(reference.packageRelativeAssetPath);
}

std::optional<AudioAssetMetadata> readAudioAsset(const juce::var& object)
{
    // A sample count goes through the tick reader as well, so a count too large for that reader
    // drops the asset.
    const auto length = tickProperty(object, key::sourceLengthSamples);
    if (! length.has_value())
        return std::nullopt;

    AudioAssetMetadata metadata;
    metadata.audioAssetId = uint64Property(object, key::audioAssetId);
    metadata.sourceLengthSamples = *length;
    metadata.sourceSampleRate = readJsonReal(jsonMember(object, key::sourceSampleRate), 0.0);
    metadata.numChannels = intProperty(object, key::numChannels, 0);
    // This check runs before the reference is filled in, so it cannot judge the path. loadFromVar
    // does that afterwards with namesPathOutsideAssets, and must do so before it admits the id.
    if (! SequencerArrangementEngine::isValidAudioAssetMetadata(metadata))
        return std::nullopt;

    // Without an asset object the five strings stay empty. Such an asset is kept, and
    // audioAssetVar leaves the object out again on saving.
    const auto reference = jsonMember(object, key::asset);
    if (isJsonObject(reference))
    {
        metadata.asset.assetId = stringProperty(reference, key::assetId).toStdString();
        metadata.asset.packageRelativeAssetPath = stringProperty(reference, key::packageRelativeAssetPath).toStdString();
        metadata.asset.displayName = stringProperty(reference, key::displayName).toStdString();
        metadata.asset.fileExtension = stringProperty(reference, key::fileExtension).toStdString();
        metadata.asset.contentHash = stringProperty(reference, key::contentHash).toStdString();
    }
    return metadata;
}

std::optional<AudioLane> readAudioLane(const juce::var& object)
{
    AudioLane lane;
    lane.audioLaneId = uint64Property(object, key::audioLaneId);
    if (lane.audioLaneId == 0)
        return std::nullopt;

    // The route is not checked here; only a missing lane id drops the record.
    lane.outputRouteId = uint64Property(object, key::outputRouteId);
    lane.autoRemoveWhenEmpty = flagProperty(object, key::autoRemoveWhenEmpty);
    return lane;
}

// The clip's fields as read; the caller validates the whole clip against lanes and assets.
std::optional<AudioClip> readAudioClipFields(const juce::var& object)
{
    // A negative start, length or fade passes this reader, as only a number too large for a tick
    // gives an empty optional. A clip must not be used before validateAudioClip has seen it.
    const auto start = tickProperty(object, key::timelineStartTick);
    const auto length = tickProperty(object, key::timelineLengthTicks);
    const auto sourceStart = tickProperty(object, key::sourceStartSample);
    const auto sourceLength = tickProperty(object, key::sourceLengthSamples);
    const auto fadeIn = tickProperty(object, key::fadeInTicks);
    const auto fadeOut = tickProperty(object, key::fadeOutTicks);
    const auto gain = readJsonReal(jsonMember(object, key::gainDb), 0.0);
    const int pan = intProperty(object, key::panPercent, 0);

    // The pan and the gain are checked before they are narrowed: 300 must not pass as 44, and a
    // gain beyond a float's range has no float value at all.
    const auto largestFloat = static_cast<double>(std::numeric_limits<float>::max());
    // The gain test is written as a negated <= so that it also catches NaN: every comparison with
    // NaN is false, so the negation is true and the clip is dropped. Turning it into abs(gain) >
    // largestFloat would let NaN through.
    if (! start || ! length || ! sourceStart || ! sourceLength || ! fadeIn || ! fadeOut || ! isInRange(pan, -100, 100)
        || ! (std::abs(gain) <= largestFloat))
        return std::nullopt;

    AudioClip clip;
    clip.audioClipId = uint64Property(object, key::audioClipId);
    clip.audioLaneId = uint64Property(object, key::audioLaneId);
    clip.audioAssetId = uint64Property(object, key::audioAssetId);
    clip.timelineStartTick = *start;
    clip.timelineLengthTicks = *length;
    clip.sourceStartSample = *sourceStart;
    clip.sourceLengthSamples = *sourceLength;
    clip.gainDb = static_cast<float>(gain);
    clip.panPercent = static_cast<std::int8_t>(pan);
    clip.fadeInTicks = *fadeIn;
    clip.fadeOutTicks = *fadeOut;
    clip.reverse = flagProperty(object, key::reverse);
    clip.holdTempo = flagProperty(object, key::holdTempo);
    clip.muted = flagProperty(object, key::muted);
    // admit() would refuse 0 as well, but testing it here keeps a clip without an id from reaching
    // the validation.
    if (clip.audioClipId == 0)
        return std::nullopt;

    return clip;
}

std::optional<MidiNoteEvent> readMidiNote(const juce::var& object)
{
    const auto start = tickProperty(object, key::startTick);
    const auto length = tickProperty(object, key::lengthTicks);
    // The fallbacks 60 and 127 both lie within the ranges tested below, so a note that falls back
    // to them is kept.
    const int keyValue = intProperty(object, key::keyNumber, 60);
    const int velocity = intProperty(object, key::velocity, 127);

    MidiNoteEvent note;
    note.noteId = uint64Property(object, key::noteId);
    // Velocity starts at 1 because a MIDI note-on with velocity 0 means note-off. Start and length
    // are tested singly, so a note may end beyond timelineLimit.
    if (note.noteId == 0 || ! isTimelineTick(start) || ! isTimelineLength(length) || ! isInRange(keyValue, 0, 127)
        || ! isInRange(velocity, 1, 127))
        return std::nullopt;

    note.startTick = *start;
    note.lengthTicks = *length;
    note.key = static_cast<std::uint8_t>(keyValue);
    note.velocity = static_cast<std::uint8_t>(velocity);
    return note;
}

// Every kept note counts towards the highest note id, also when its clip is dropped after.
std::optional<MidiClip> readMidiClip(const juce::var& object, AdmittedIds& noteIds)
{
    const auto start = tickProperty(object, key::timelineStartTick);
    const auto length = tickProperty(object, key::timelineLengthTicks);
    const auto sourceStart = tickProperty(object, key::sourceStartTick);
    if (! start || ! length || ! sourceStart)
        return std::nullopt;

    // Every tick here lies within +-2^53, so the sums below stay far from overflow.
    const auto sourceLength = tickProperty(object, key::sourceLengthTicks, *length + *sourceStart);
    // The fallback above is the shortest source that the last check of this function accepts. With
    // a length of 960 and a source start of 240 it is 1200, exactly the end of the part the clip
    // uses.
    if (! sourceLength)
        return std::nullopt;

    MidiClip clip;
    clip.midiClipId = uint64Property(object, key::midiClipId);
    clip.audioTrackId = uint64Property(object, key::audioTrackId);
    clip.timelineStartTick = *start;
    clip.timelineLengthTicks = *length;
    clip.sourceStartTick = *sourceStart;
    clip.sourceLengthTicks = *sourceLength;
    clip.muted = flagProperty(object, key::muted);

    // Repeated note ids are refused within one clip only. The same id in two clips is kept by this
    // reader, unlike pad events, whose ids are unique over all phrases.
    std::unordered_set<std::uint64_t> idsInClip;
    forEachObject(object, key::notes, [&](const juce::var& noteObject) {
        const auto note = readMidiNote(noteObject);
        if (! note || ! idsInClip.insert(note->noteId).second)
            return;

        noteIds.note(note->noteId);
        // The source grows to hold its notes and never shrinks: with a source length of 1000, a
        // note at 960 lasting 120 makes it 1080. This happens before the check below, so a source
        // stated too short can still pass when a note reaches far enough.
        clip.sourceLengthTicks = std::max(clip.sourceLengthTicks, note->startTick + note->lengthTicks);
        clip.notes.push_back(*note);
    });
    // The document may list notes in any order; from here on the clip holds them in the order of
    // noteBefore, and is saved that way.
    std::sort(clip.notes.begin(), clip.notes.end(), noteBefore);

    // The last test asks that the source reach the end of the part used. A source start of 240 and
    // a length of 960 need at least 1200, and 1199 drops the clip. Start and length are tested for
    // sign here because the reads above only rule out oversized numbers.
    if (clip.midiClipId == 0 || clip.audioTrackId == 0 || clip.timelineStartTick < 0 || clip.timelineLengthTicks <= 0
        || clip.sourceStartTick < 0 || clip.sourceLengthTicks <= 0
        || clip.sourceLengthTicks < clip.sourceStartTick + clip.timelineLengthTicks)
        return std::nullopt;

    return clip;
}

// Writers -----------------------------------------------------------------------------------

template <typename Record, typename Write>
juce::var objectArray(const std::vector<Record>& records, Write&& write)
{
    juce::Array<juce::var> array;
    // juce::Array counts in int, hence the cast. Reserving once spares repeated growth when a list
    // is long.
    array.ensureStorageAllocated(static_cast<int>(records.size()));
    for (const auto& record : records)
    {
        // The object is reference counted and has no owner until the var below takes it, so the
        // writer should only fill it in and not wrap it in a var of its own.
        auto* object = new juce::DynamicObject();
        write(*object, record);
        array.add(juce::var(object));
    }
    return array;
}

juce::var referenceToVar(const domain::AudioAssetReference& reference)
{
    auto* object = new juce::DynamicObject();
    // juce::String takes a std::string as UTF-8, and toStdString in readAudioAsset gives UTF-8
    // back, so names outside ASCII survive the round trip.
    object->setProperty(key::assetId, juce::String(reference.assetId));
    object->setProperty(key::packageRelativeAssetPath, juce::String(reference.packageRelativeAssetPath));
    object->setProperty(key::displayName, juce::String(reference.displayName));
    object->setProperty(key::fileExtension, juce::String(reference.fileExtension));
    // The hash is left out when empty. The reader turns a missing string into an empty one, so the
    // reference comes back unchanged.
    if (! reference.contentHash.empty())
        object->setProperty(key::contentHash, juce::String(reference.contentHash));
    return juce::var(object);
}

void writePadEvent(juce::DynamicObject& object, const PadEvent& event)
{
    // The length is a separate argument of writePadEventFields. Here it is the event's own, which
    // readLocalEvent later reads back from lengthTicks.
    writePadEventFields(object, event, event.lengthTicks);
}

void writeMidiNote(juce::DynamicObject& object, const MidiNoteEvent& note)
{
    // Ids are unsigned 64-bit numbers, for which var has no type of its own, so they go through
    // jsonIdValue and return through readJsonId.
    object.setProperty(key::noteId, jsonIdValue(note.noteId));
    object.setProperty(key::startTick, jsonTickValue(note.startTick));
    object.setProperty(key::lengthTicks, jsonTickValue(note.lengthTicks));
    object.setProperty(key::keyNumber, static_cast<int>(note.key));
    object.setProperty(key::velocity, static_cast<int>(note.velocity));
}
} // namespace

namespace
{
// Unlike objectArray, this leaves it to the writer to create the whole var. It takes a plain
// function pointer, which fits the arrangementstate functions; a lambda with captures would not
// convert.
template <typename Record>
juce::var recordArray(const std::vector<Record>& records, juce::var (*write)(const Record&))
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated(static_cast<int>(records.size()));
    for (const auto& record : records)
        array.add(write(record));
    return array;
}
} // namespace

namespace arrangementstate
{
// The writers in this namespace have external linkage, unlike the readers above, so other code can
// build a single record in the same form as saveToVar. A change to a record's shape reaches those
// callers too.
juce::var padLaneVar(const PadLane& lane)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(key::laneId, jsonIdValue(lane.laneId));
    object->setProperty(key::globalPadIndex, static_cast<int>(lane.globalPadIndex));
    // Changing this list in a saved document has no effect on loading, where membership follows
    // from the globalPadIndex of each clip.
    object->setProperty(key::clipIds, idArray(lane.clipIds));
    return juce::var(object);
}

juce::var padClipVar(const PadClip& clip)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(key::clipId, jsonIdValue(clip.clipId));
    object->setProperty(key::sequenceBlockId, jsonIdValue(clip.sequenceBlockId));
    object->setProperty(key::globalPadIndex, static_cast<int>(clip.globalPadIndex));
    object->setProperty(key::timelineStartTick, jsonTickValue(clip.timelineStartTick));
    object->setProperty(key::timelineLengthTicks, jsonTickValue(clip.timelineLengthTicks));
    object->setProperty(key::sourceStartTick, jsonTickValue(clip.sourceStartTick));
    object->setProperty(key::contentKind, juce::String(clip.contentKind == PadClipContentKind::localPhrase
                                                          ? localPhraseKindName
                                                          : linkedPhraseKindName));
    // All three source ids are written whatever the content kind, and the reader takes all three
    // back. contentKind alone says which of them count.
    object->setProperty(key::sourcePatternId, jsonIdValue(clip.sourcePatternId));
    object->setProperty(key::sourcePhraseId, jsonIdValue(clip.sourcePhraseId));
    object->setProperty(key::localPhraseId, jsonIdValue(clip.localPhraseId));
    return juce::var(object);
}

juce::var sequenceBlockVar(const SequenceBlock& block)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(key::blockId, jsonIdValue(block.blockId));
    object->setProperty(key::sourceSequenceNumber, static_cast<int>(block.sourceSequenceNumber));
    object->setProperty(key::sourcePatternId, jsonIdValue(block.sourcePatternId));
    object->setProperty(key::timelineStartTick, jsonTickValue(block.timelineStartTick));
    object->setProperty(key::timelineLengthTicks, jsonTickValue(block.timelineLengthTicks));
    object->setProperty(key::padClipIds, idArray(block.padClipIds));
    return juce::var(object);
}

juce::var localPhraseVar(const LocalPadPhrase& phrase)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(key::localPhraseId, jsonIdValue(phrase.localPhraseId));
    object->setProperty(key::globalPadIndex, static_cast<int>(phrase.globalPadIndex));
    object->setProperty(key::probabilityPercent, static_cast<int>(phrase.probabilityPercent));
    object->setProperty(key::coordinateLengthTicks, jsonTickValue(phrase.coordinateLengthTicks));
    object->setProperty(key::originPatternId, jsonIdValue(phrase.originPatternId));
    object->setProperty(key::originPhraseId, jsonIdValue(phrase.originPhraseId));
    object->setProperty(key::events, objectArray(phrase.events, writePadEvent));
    return juce::var(object);
}

juce::var audioAssetVar(const AudioAssetMetadata& metadata)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(key::audioAssetId, jsonIdValue(metadata.audioAssetId));
    object->setProperty(key::sourceLengthSamples, jsonTickValue(metadata.sourceLengthSamples));
    object->setProperty(key::sourceSampleRate, metadata.sourceSampleRate);
    object->setProperty(key::numChannels, static_cast<int>(metadata.numChannels));
    // Leaving out an empty reference matches the reader, which gives an asset without this object
    // five empty strings.
    if (! isEmptyReference(metadata.asset))
        object->setProperty(key::asset, referenceToVar(metadata.asset));
    return juce::var(object);
}

juce::var audioLaneVar(const AudioLane& lane)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(key::audioLaneId, jsonIdValue(lane.audioLaneId));
    object->setProperty(key::outputRouteId, jsonIdValue(lane.outputRouteId));
    object->setProperty(key::autoRemoveWhenEmpty, lane.autoRemoveWhenEmpty);
    object->setProperty(key::audioClipIds, idArray(lane.audioClipIds));
    return juce::var(object);
}

juce::var audioClipVar(const AudioClip& clip)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(key::audioClipId, jsonIdValue(clip.audioClipId));
    object->setProperty(key::audioLaneId, jsonIdValue(clip.audioLaneId));
    object->setProperty(key::audioAssetId, jsonIdValue(clip.audioAssetId));
    object->setProperty(key::timelineStartTick, jsonTickValue(clip.timelineStartTick));
    object->setProperty(key::timelineLengthTicks, jsonTickValue(clip.timelineLengthTicks));
    object->setProperty(key::sourceStartSample, jsonTickValue(clip.sourceStartSample));
    object->setProperty(key::sourceLengthSamples, jsonTickValue(clip.sourceLengthSamples));
    // A float widens to double exactly, so narrowing it again in readAudioClipFields gives the
    // same float as long as the number is kept in full.
    object->setProperty(key::gainDb, static_cast<double>(clip.gainDb));
    object->setProperty(key::panPercent, static_cast<int>(clip.panPercent));
    object->setProperty(key::fadeInTicks, jsonTickValue(clip.fadeInTicks));
    object->setProperty(key::fadeOutTicks, jsonTickValue(clip.fadeOutTicks));
    object->setProperty(key::reverse, clip.reverse);
    object->setProperty(key::holdTempo, clip.holdTempo);
    object->setProperty(key::muted, clip.muted);
    return juce::var(object);
}

juce::var midiClipVar(const MidiClip& clip)
{
    auto* object = new juce::DynamicObject();
    object->setProperty(key::midiClipId, jsonIdValue(clip.midiClipId));
    object->setProperty(key::audioTrackId, jsonIdValue(clip.audioTrackId));
    object->setProperty(key::timelineStartTick, jsonTickValue(clip.timelineStartTick));
    object->setProperty(key::timelineLengthTicks, jsonTickValue(clip.timelineLengthTicks));
    object->setProperty(key::sourceStartTick, jsonTickValue(clip.sourceStartTick));
    // Written for each clip, so the reader's computed fallback is not needed for records made
    // here.
    object->setProperty(key::sourceLengthTicks, jsonTickValue(clip.sourceLengthTicks));
    object->setProperty(key::muted, clip.muted);
    object->setProperty(key::notes, objectArray(clip.notes, writeMidiNote));
    return juce::var(object);
}
} // namespace arrangementstate

juce::var SequencerArrangementEngine::saveToVar() const
{
    return objectToVar(true);
}

juce::var SequencerArrangementEngine::saveFrameToVar() const
{
    // The frame holds the grid and the id counters, with the record lists present but empty.
    // Loaded by itself it gives an engine without records.
    return objectToVar(false);
}

juce::var SequencerArrangementEngine::objectToVar(bool withRecords) const
{
    // The raw pointer is owned only once the var at the end wraps it, so an early return added in
    // between would leak the tree.
    auto* root = new juce::DynamicObject();
    root->setProperty(key::songTimelineGrid, juce::String(songTimelineGridName(timelineGrid)));
    // Each list as the engine holds it, or empty.
    const auto list = [withRecords](const auto& records, auto write) {
        // The empty case is an empty array and not a missing key, so both kinds of save have the
        // same keys. It is wrapped in a var because both sides of the conditional need one type.
        return withRecords ? recordArray(records, write) : juce::var(juce::Array<juce::var>());
    };
    root->setProperty(key::padLanes, list(padLanes, arrangementstate::padLaneVar));
    root->setProperty(key::padClips, list(padClips, arrangementstate::padClipVar));
    root->setProperty(key::sequenceBlocks, list(sequenceBlocks, arrangementstate::sequenceBlockVar));
    root->setProperty(key::localPadPhrases, list(localPadPhrases, arrangementstate::localPhraseVar));
    root->setProperty(key::audioAssets, list(audioAssets, arrangementstate::audioAssetVar));
    root->setProperty(key::audioLanes, list(audioLanes, arrangementstate::audioLaneVar));
    root->setProperty(key::audioClips, list(audioClips, arrangementstate::audioClipVar));
    root->setProperty(key::midiClips, list(midiClips, arrangementstate::midiClipVar));

    // The records alone cannot tell which ids were given out and later deleted. If clip 7 is
    // deleted and 1 to 6 remain, the largest id suggests 7 as the next while the counter holds 8.
    // Audio assets have no counter here.
    auto* counters = new juce::DynamicObject();
    counters->setProperty(key::nextPadLaneId, jsonIdValue(padLaneIdCounter));
    counters->setProperty(key::nextPadClipId, jsonIdValue(padClipIdCounter));
    counters->setProperty(key::nextSequenceBlockId, jsonIdValue(sequenceBlockIdCounter));
    counters->setProperty(key::nextLocalPhraseId, jsonIdValue(localPhraseIdCounter));
    counters->setProperty(key::nextLocalEventId, jsonIdValue(localEventIdCounter));
    counters->setProperty(key::nextAudioLaneId, jsonIdValue(audioLaneIdCounter));
    counters->setProperty(key::nextAudioClipId, jsonIdValue(audioClipIdCounter));
    counters->setProperty(key::nextMidiClipId, jsonIdValue(midiClipIdCounter));
    counters->setProperty(key::nextMidiNoteId, jsonIdValue(midiNoteIdCounter));
    root->setProperty(key::idCounters, juce::var(counters));

    return juce::var(root);
}

bool SequencerArrangementEngine::loadFromVar(const juce::var& value)
{
    // The only way to fail, and it leaves this engine untouched. An object whose records are all
    // dropped still returns true, so success does not mean that everything was loaded.
    if (! isJsonObject(value))
        return false;

    // Everything is read into a fresh engine, which replaces this one at the end.
    SequencerArrangementEngine loaded;
    loaded.timelineGrid = readGrid(value);

    // One set for each kind, since ids are unique only within their kind: pad clip 3 and audio
    // lane 3 can exist together.
    AdmittedIds assetIds, phraseIds, eventIds, clipIds, blockIds, laneIds, audioLaneIds, audioClipIds, midiClipIds, noteIds;

    forEachObject(value, key::audioAssets, [&](const juce::var& object) {
        auto metadata = readAudioAsset(object);
        // The path is tested before the id is admitted, so a refused asset does not use up its id
        // and a later record with the same id can still load. An asset that fails readAudioAsset
        // is dropped without a message.
        if (metadata && namesPathOutsideAssets(metadata->asset))
            loaded.loadRepairs.emplace_back(assetOutsidePackageRepair);
        else if (metadata && assetIds.admit(metadata->audioAssetId))
            loaded.audioAssets.push_back(std::move(*metadata));
    });

    forEachObject(value, key::localPadPhrases, [&](const juce::var& object) {
        auto phrase = readLocalPhraseFields(object);
        // The phrase is admitted before its events are read. Otherwise the events of a dropped
        // duplicate would claim their ids, and events of a kept phrase further on would be lost.
        if (! phrase || ! phraseIds.admit(phrase->localPhraseId))
            return;

        forEachObject(object, key::events, [&](const juce::var& eventObject) {
            // eventIds spans all phrases, so an event whose id appeared in an earlier phrase is
            // left out of this one.
            if (auto event = readLocalEvent(eventObject); event && eventIds.admit(event->eventId))
                phrase->events.push_back(*event);
        });
        sortLocalPhrase(*phrase);
        loaded.localPadPhrases.push_back(std::move(*phrase));
    });

    forEachObject(value, key::padClips, [&](const juce::var& object) {
        // The clip's block and phrase are not looked at yet. The phrase is tested once all lists
        // are read, the block in rebuildIdListsAfterLoad.
        if (auto clip = readPadClip(object); clip && clipIds.admit(clip->clipId))
            loaded.padClips.push_back(*clip);
    });

    forEachObject(value, key::sequenceBlocks, [&](const juce::var& object) {
        if (auto block = readSequenceBlock(object); block && blockIds.admit(block->blockId))
            loaded.sequenceBlocks.push_back(std::move(*block));
    });

    forEachObject(value, key::padLanes, [&](const juce::var& object) {
        if (auto lane = readPadLane(object); lane && laneIds.admit(lane->laneId))
            loaded.padLanes.push_back(std::move(*lane));
    });

    forEachObject(value, key::audioLanes, [&](const juce::var& object) {
        if (auto lane = readAudioLane(object); lane && audioLaneIds.admit(lane->audioLaneId))
            loaded.audioLanes.push_back(std::move(*lane));
    });

    // Each clip is validated against its own lane and asset of this document, set into a
    // scratch engine, so that the check stays linear in a large document.
    std::unordered_map<std::uint64_t, const AudioLane*> audioLaneById;
    // The two maps point into the vectors of loaded, so no audio lane or asset may be added or
    // removed while isValidAudioClip is in use. Both lists are complete at this point, and the
    // cleanup comes after the last use.
    for (const auto& lane : loaded.audioLanes)
        audioLaneById.emplace(lane.audioLaneId, &lane);
    std::unordered_map<std::uint64_t, const AudioAssetMetadata*> assetById;
    for (const auto& metadata : loaded.audioAssets)
        assetById.emplace(metadata.audioAssetId, &metadata);

    SequencerArrangementEngine clipCheck;
    // One slot each, overwritten for every clip. No clips are put into this engine, so the check
    // cannot compare a clip with its neighbours.
    clipCheck.audioLanes.resize(1);
    clipCheck.audioAssets.resize(1);
    const auto isValidAudioClip = [&](const AudioClip& clip) {
        const auto lane = audioLaneById.find(clip.audioLaneId);
        const auto metadata = assetById.find(clip.audioAssetId);
        // This is where the clips of a refused asset go: their asset id is not in the map.
        if (lane == audioLaneById.end() || metadata == assetById.end())
            return false;

        // Only the lane's id is copied, whereas the asset is copied whole. If validateAudioClip
        // comes to depend on another lane field, that field has to be copied here too.
        clipCheck.audioLanes.front().audioLaneId = lane->second->audioLaneId;
        clipCheck.audioAssets.front() = *metadata->second;
        return clipCheck.validateAudioClip(clip);
    };

    forEachObject(value, key::audioClips, [&](const juce::var& object) {
        auto clip = readAudioClipFields(object);
        // Admitting comes last, as it has a side effect. An invalid clip with id 9 must neither
        // shut out a valid clip 9 that follows nor raise the counter.
        if (clip && isValidAudioClip(*clip) && audioClipIds.admit(clip->audioClipId))
            loaded.audioClips.push_back(*clip);
    });

    forEachObject(value, key::midiClips, [&](const juce::var& object) {
        auto clip = readMidiClip(object, noteIds);
        if (clip && loaded.validateMidiClip(*clip) && midiClipIds.admit(clip->midiClipId))
            loaded.midiClips.push_back(std::move(*clip));
    });

    // A local clip plays nothing without its phrase.
    std::erase_if(loaded.padClips, [&phraseIds](const PadClip& clip) {
        // This has to run before the id lists are rebuilt, or lanes and blocks would list removed
        // clips. The removed ids remain in clipIds and still count towards the next clip id.
        return clip.contentKind == PadClipContentKind::localPhrase && ! phraseIds.contains(clip.localPhraseId);
    });

    // Never below one past the largest id loaded, whatever the document says.
    const auto counters = jsonMember(value, key::idCounters);
    const auto counter = [&counters](const juce::Identifier& name, const AdmittedIds& ids) {
        // If the document says 4 and the largest loaded id is 9, the result is at least 10, so a
        // new record cannot take the id of a loaded one.
        return readJsonIdCounter(jsonMember(counters, name), ids.highest());
    };
    // The counters are set before the rebuild because it may create pad lanes, whose ids from
    // nextLaneId() must not meet those of loaded lanes.
    loaded.padLaneIdCounter = counter(key::nextPadLaneId, laneIds);
    loaded.padClipIdCounter = counter(key::nextPadClipId, clipIds);
    loaded.sequenceBlockIdCounter = counter(key::nextSequenceBlockId, blockIds);
    loaded.localPhraseIdCounter = counter(key::nextLocalPhraseId, phraseIds);
    loaded.localEventIdCounter = counter(key::nextLocalEventId, eventIds);
    loaded.audioLaneIdCounter = counter(key::nextAudioLaneId, audioLaneIds);
    loaded.audioClipIdCounter = counter(key::nextAudioClipId, audioClipIds);
    loaded.midiClipIdCounter = counter(key::nextMidiClipId, midiClipIds);
    loaded.midiNoteIdCounter = counter(key::nextMidiNoteId, noteIds);

    // Must precede the cleanup below. Freshly read lanes have empty clip lists, so until this has
    // run they all look unused.
    loaded.rebuildIdListsAfterLoad();

    // Blocks stay even when empty: editing keeps emptied blocks, and the song needs them to
    // stay linear.
    loaded.cleanupEmptyPadLanes();
    // The counters were settled before these removals, so the id of a phrase or lane removed here
    // is not handed out again.
    loaded.removeUnusedLocalPhrases();
    loaded.cleanupEmptyAudioLanes();
    // Sorting moves records about, which the lists in lanes and blocks survive because they hold
    // ids and not positions.
    loaded.sortAll();

    // The revision continues from this engine's own, not from the document, and must be read
    // before the assignment below overwrites it. Anyone comparing revisions thus sees a load as a
    // change.
    loaded.revision = revision + 1;
    *this = std::move(loaded);
    return true;
}

const std::vector<std::string>& SequencerArrangementEngine::getLoadRepairs() const noexcept
{
    // An accepted load replaces the whole list, so messages do not pile up over several loads,
    // while a load that returns false leaves the earlier ones. The reference is to the member
    // itself and shows the new contents after a load.
    return loadRepairs;
}

void SequencerArrangementEngine::rebuildIdListsAfterLoad()
{
    // Clearing first makes the function repeatable: a second run gives the same lists and does not
    // append each id twice.
    for (auto& lane : padLanes)
        lane.clipIds.clear();
    for (auto& block : sequenceBlocks)
        block.padClipIds.clear();
    for (auto& lane : audioLanes)
        lane.audioClipIds.clear();

    // Indexes, not pointers: new lanes are appended while clips are attached. Ids are unique
    // here, so no list needs a duplicate test, and a huge document stays linear.
    std::array<int, globalPadCount> laneOfPad;
    // Maps a pad to the index of its lane in padLanes, with -1 for a pad that has none yet. Pad
    // indexes serve as subscripts without a further test, so only records that passed
    // isValidGlobalPadIndex may get this far.
    laneOfPad.fill(-1);
    // The first lane of a pad wins. If lanes 0 and 2 both name pad 5, all its clips go to lane 0,
    // and lane 2 stays empty for cleanupEmptyPadLanes to deal with.
    for (std::size_t index = 0; index < padLanes.size(); ++index)
        if (auto& slot = laneOfPad[padLanes[index].globalPadIndex]; slot < 0)
            slot = static_cast<int>(index);

    std::unordered_map<std::uint64_t, std::size_t> blockIndexById;
    for (std::size_t index = 0; index < sequenceBlocks.size(); ++index)
        blockIndexById.emplace(sequenceBlocks[index].blockId, index);

    for (auto& clip : padClips)
    {
        // The reference is into the fixed array and not into padLanes, so it stays valid when
        // push_back below moves the lanes.
        auto& slot = laneOfPad[clip.globalPadIndex];
        if (slot < 0)
        {
            PadLane lane;
            lane.laneId = nextLaneId();
            lane.globalPadIndex = clip.globalPadIndex;
            padLanes.push_back(std::move(lane));
            // Remembered so that the next clip on this pad joins the new lane. With two lanes
            // loaded, the first clip on a pad without one creates index 2, and later clips on that
            // pad find it there.
            slot = static_cast<int>(padLanes.size()) - 1;
        }
        // Ids are appended in the order of padClips; the order within a block's list comes about
        // the same way.
        padLanes[static_cast<std::size_t>(slot)].clipIds.push_back(clip.clipId);

        if (clip.sequenceBlockId == 0)
            continue;

        // A clip whose block did not load stands on its own rather than naming nothing.
        const auto block = blockIndexById.find(clip.sequenceBlockId);
        if (block != blockIndexById.end())
            sequenceBlocks[block->second].padClipIds.push_back(clip.clipId);
        else
            clip.sequenceBlockId = 0;
    }

    std::unordered_map<std::uint64_t, std::size_t> audioLaneIndexById;
    for (std::size_t index = 0; index < audioLanes.size(); ++index)
        audioLaneIndexById.emplace(audioLanes[index].audioLaneId, index);

    // Unlike pad clips, an audio clip gets no new lane when its own is missing. loadFromVar has
    // already dropped clips without a known lane, so during a load the lookup finds one each time.
    for (const auto& clip : audioClips)
        if (const auto lane = audioLaneIndexById.find(clip.audioLaneId); lane != audioLaneIndexById.end())
            audioLanes[lane->second].audioClipIds.push_back(clip.audioClipId);
}

} // namespace nolk::sequencer
