#include "project/importers/KoalaSequencerState.h"

#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueWriters.h"
#include "sequencer/PadEventJson.h"
#include "sequencer/SequencerJsonReaders.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nolk::project
{
namespace
{
using sequencer::jsonIdValue;
using sequencer::jsonTickValue;

constexpr std::int64_t ticksPerBar = 384;
constexpr int groupCount = 4;
constexpr int padsPerGroup = 16;
// Written for every pattern and sequence: their lengths count 384 ticks a bar.
constexpr int patternNumerator = 4;
constexpr int denominator = 4;

char groupLetter(int group)
{
    return static_cast<char>('A' + group);
}

// The sequencer measures a bar by the transport's meter, and takes only the meters it
// supports; any other falls back to 4/4.
int transportNumerator(int beatsPerBar)
{
    return sequencer::isValidSignature(beatsPerBar, denominator) ? beatsPerBar : patternNumerator;
}

struct IdCounters
{
    std::uint64_t pattern { 1 };
    std::uint64_t phrase { 1 };
    std::uint64_t event { 1 };
};

juce::var eventObject(const KoalaNote& note, std::int64_t patternLength, std::uint64_t eventId)
{
    sequencer::PadEvent event;
    event.eventId = eventId;
    event.startTick = note.startTick;
    event.velocity = static_cast<std::uint8_t>(note.velocity);
    event.nudgePercent = 0;
    event.key = static_cast<std::uint8_t>(note.key);
    event.panPercent = static_cast<std::int8_t>(note.panPercent);
    event.sliceNumber = 0;

    // Cut at the pattern's end.
    const auto length = std::max<std::int64_t>(std::min(patternLength - note.startTick, note.lengthTicks), 1);
    auto* object = new juce::DynamicObject();
    sequencer::writePadEventFields(*object, event, length);
    return juce::var(object);
}

// The phrases of one group of a sequence, pad by pad in ascending order, each pad's notes by
// start and then by length.
juce::Array<juce::var> phraseObjects(const std::vector<KoalaNote>& groupNotes, std::int64_t patternLength,
                                     IdCounters& ids)
{
    std::array<std::vector<KoalaNote>, padsPerGroup> byPad;

    for (const auto& note : groupNotes)
        byPad[static_cast<std::size_t>(note.padIndex % padsPerGroup)].push_back(note);

    juce::Array<juce::var> phrases;

    for (auto& notes : byPad)
    {
        std::stable_sort(notes.begin(), notes.end(),
                         [](const KoalaNote& a, const KoalaNote& b)
                         {
                             return a.startTick != b.startTick ? a.startTick < b.startTick
                                                               : a.lengthTicks < b.lengthTicks;
                         });

        juce::Array<juce::var> events;

        for (const auto& note : notes)
            if (note.startTick < patternLength)
                events.add(eventObject(note, patternLength, ids.event++));

        if (events.isEmpty())
            continue;

        phrases.add(makeJsonObject({ { "phraseId", jsonIdValue(ids.phrase++) },
                                     { "globalPadIndex", notes.front().padIndex },
                                     { "events", events } }));
    }

    return phrases;
}
} // namespace

juce::var buildKoalaPatternEngineState(const KoalaDecodedProject& decoded, KoalaPatternTable& patternTable)
{
    IdCounters ids;
    juce::Array<juce::var> patterns;

    for (std::size_t index = 0; index < decoded.sequences.size(); ++index)
    {
        const auto& sequence = decoded.sequences[index];
        const int number = static_cast<int>(index) + 1;
        const auto patternLength = sequence.bars * ticksPerBar;
        std::array<std::vector<KoalaNote>, groupCount> byGroup;

        for (const auto& note : sequence.notes)
            byGroup[static_cast<std::size_t>(note.padIndex / padsPerGroup)].push_back(note);

        for (int group = 0; group < groupCount; ++group)
        {
            const auto& notes = byGroup[static_cast<std::size_t>(group)];

            if (notes.empty())
                continue;

            const auto phrases = phraseObjects(notes, patternLength, ids);
            const auto patternId = ids.pattern++;
            const auto name = "KOALA SEQ " + juce::String(sequence.sourceIndex) + " " + groupLetter(group);

            patterns.add(makeJsonObject({ { "patternId", jsonIdValue(patternId) },
                                          { "groupIndex", group },
                                          { "name", name },
                                          { "bars", sequence.bars },
                                          { "signatureNumerator", patternNumerator },
                                          { "signatureDenominator", denominator },
                                          { "timing", 4 },
                                          { "swingPercent", decoded.swingPercent },
                                          { "humanizePercent", 0 },
                                          { "probabilityPercent", 0 },
                                          { "padPhrases", phrases } }));
            patternTable[{ number, group }] = { patternId };
        }
    }

    return makeJsonObject({ { "patterns", patterns },
                            { "nextPatternId", jsonIdValue(ids.pattern) },
                            { "nextPhraseId", jsonIdValue(ids.phrase) },
                            { "nextEventId", jsonIdValue(ids.event) } });
}

juce::var buildEmptyArrangementState()
{
    const auto none = [] { return juce::Array<juce::var>(); };
    const auto counters = makeJsonObject({ { "nextPadLaneId", jsonIdValue(1) },
                                           { "nextPadClipId", jsonIdValue(1) },
                                           { "nextSequenceBlockId", jsonIdValue(1) },
                                           { "nextLocalPhraseId", jsonIdValue(1) },
                                           { "nextLocalEventId", jsonIdValue(1) },
                                           { "nextAudioLaneId", jsonIdValue(1) },
                                           { "nextAudioClipId", jsonIdValue(1) } });

    return makeJsonObject({ { "SongTimelineGrid", "1/16" },
                            { "PadLanes", none() },
                            { "PadClips", none() },
                            { "SequenceBlocks", none() },
                            { "LocalPadPhrases", none() },
                            { "AudioAssets", none() },
                            { "AudioLanes", none() },
                            { "AudioClips", none() },
                            { "IdCounters", counters } });
}

std::string buildKoalaSequencerStateJson(const KoalaDecodedProject& decoded)
{
    KoalaPatternTable patternTable;
    const auto patternEngine = buildKoalaPatternEngineState(decoded, patternTable);

    juce::Array<juce::var> sequences;

    for (std::size_t index = 0; index < decoded.sequences.size(); ++index)
    {
        const auto& sequence = decoded.sequences[index];
        const int number = static_cast<int>(index) + 1;
        juce::Array<juce::var> slots;

        for (int group = 0; group < groupCount; ++group)
            if (const auto found = patternTable.find({ number, group }); found != patternTable.end())
                slots.add(makeJsonObject({ { "groupIndex", group },
                                           { "patternId", jsonIdValue(found->second.patternId) },
                                           { "startTick", jsonTickValue(0) } }));

        sequences.add(makeJsonObject({ { "sequenceNumber", number },
                                       { "name", "KOALA SEQUENCE " + juce::String(sequence.sourceIndex) },
                                       { "bars", sequence.bars },
                                       { "tempoBpm", decoded.bpm },
                                       { "signatureNumerator", patternNumerator },
                                       { "signatureDenominator", denominator },
                                       { "patternSlots", slots } }));
    }

    const auto transport = makeJsonObject({ { "bpm", decoded.bpm },
                                            { "signatureNumerator", transportNumerator(decoded.beatsPerBar) },
                                            { "signatureDenominator", denominator },
                                            { "playheadTick", jsonTickValue(0) } });
    const auto playback = makeJsonObject({ { "activePlaybackSequenceNumber", decoded.activeSequenceNumber },
                                           { "activePlaybackPatternId", jsonIdValue(0) } });

    return writeMultiLineJson(makeJsonObject({ { "version", 2 },
                                               { "SongName", "SONG" },
                                               { "Transport", transport },
                                               { "Playback", playback },
                                               { "PatternEngine", patternEngine },
                                               { "SequenceEngine", makeJsonObject({ { "sequences", sequences } }) },
                                               { "Arrangement", buildEmptyArrangementState() } }));
}

} // namespace nolk::project
