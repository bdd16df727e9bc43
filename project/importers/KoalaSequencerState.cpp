/*
 * Turns a decoded Koala project into the sequencer's JSON state. Each sequence's notes are split
 * first by group and then by pad: a pad's notes become a phrase, a group's phrases a pattern.
 * buildKoalaPatternEngineState runs first and records the patterns in a table keyed by sequence
 * number and group; the sequence objects then look up their slots in that table. Sequence numbers
 * come from a sequence's position in the decoded list, while its source index appears only in
 * names.
 */
#include "project/importers/KoalaSequencerState.h"

#include "project/importers/ForeignImportLayout.h"
#include "project/json/JsonValueWriters.h"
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

// A pad index divided by foreignPadsPerGroup picks the group, so it must be 0 or more and below 4
// x foreignPadsPerGroup.
constexpr int groupCount = 4;

// The sequencer measures a bar by the transport's meter, and takes only the meters it
// supports; any other falls back to 4/4.
int transportNumerator(int beatsPerBar)
{
    return sequencer::isValidSignature(beatsPerBar, foreignPatternDenominator) ? beatsPerBar : foreignPatternNumerator;
}

// One set serves the whole state, so ids do not repeat between sequences. Each counter holds the
// next free id, and its final value is written out as such.
struct IdCounters
{
    std::uint64_t pattern { 1 };
    std::uint64_t phrase { 1 };
    std::uint64_t event { 1 };
};

// With a pattern of 384 ticks, a note of 24 ticks from tick 380 is cut to 4. The caller passes
// only notes that start before the end, so the lower bound of 1 matters just for notes with no
// length.
juce::var eventObject(const KoalaNote& note, std::int64_t patternLength, std::uint64_t eventId)
{
    ForeignPadEvent event;
    event.startTick = note.startTick;
    // Cut at the pattern's end.
    event.lengthTicks = std::max<std::int64_t>(std::min(patternLength - note.startTick, note.lengthTicks), 1);
    event.velocity = note.velocity;
    event.key = note.key;
    event.panPercent = note.panPercent;
    return makeForeignPadEventVar(event, eventId);
}

// The phrases of one group of a sequence, pad by pad in ascending order, each pad's notes by
// start and then by length.
juce::Array<juce::var> phraseObjects(const std::vector<KoalaNote>& groupNotes, std::int64_t patternLength,
                                     IdCounters& ids)
{
    std::array<std::vector<KoalaNote>, foreignPadsPerGroup> byPad;

    for (const auto& note : groupNotes)
        byPad[static_cast<std::size_t>(note.padIndex % foreignPadsPerGroup)].push_back(note);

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

        // A note that starts at or after the pattern's end is left out and uses up no event id.
        for (const auto& note : notes)
            if (note.startTick < patternLength)
                events.add(eventObject(note, patternLength, ids.event++));

        // A pad without events gets neither a phrase nor a phrase id; past this point
        // notes.front() exists.
        if (events.isEmpty())
            continue;

        phrases.add(makeForeignPhraseObject({ ids.phrase++, notes.front().padIndex, {} }, events));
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
        const auto patternLength = sequence.bars * foreignTicksPerBar;
        std::array<std::vector<KoalaNote>, groupCount> byGroup;

        for (const auto& note : sequence.notes)
            byGroup[static_cast<std::size_t>(note.padIndex / foreignPadsPerGroup)].push_back(note);

        for (int group = 0; group < groupCount; ++group)
        {
            const auto& notes = byGroup[static_cast<std::size_t>(group)];

            // Only a group without notes is skipped: one whose notes all lie past the end still
            // gets a pattern, with no phrases.
            if (notes.empty())
                continue;

            const auto phrases = phraseObjects(notes, patternLength, ids);
            const ForeignPattern pattern { ids.pattern++, sequence.bars, patternLength, {} };
            // A first sequence with source index 5 is stored under number 1, yet its patterns are
            // named "KOALA SEQ 5" and the group's letter.
            const auto name = "KOALA SEQ " + juce::String(sequence.sourceIndex) + " " + foreignGroupLetter(group);

            patterns.add(makeForeignPatternObject(pattern, group, name, decoded.swingPercent, phrases));
            patternTable[{ number, group }] = pattern;
        }
    }

    return makeJsonObject({ { "patterns", patterns },
                            { "nextPatternId", jsonIdValue(ids.pattern) },
                            { "nextPhraseId", jsonIdValue(ids.phrase) },
                            { "nextEventId", jsonIdValue(ids.event) } });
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
        const auto slots = makeForeignPatternSlots(patternTable, number);
        sequences.add(makeForeignSequenceObject(number, "KOALA SEQUENCE " + juce::String(sequence.sourceIndex),
                                                sequence.bars, decoded.bpm, slots));
    }

    return writeForeignSequencerState(decoded.bpm, transportNumerator(decoded.beatsPerBar),
                                      decoded.activeSequenceNumber, patternEngine,
                                      makeJsonObject({ { "sequences", sequences } }), buildEmptyArrangementState());
}

} // namespace nolk::project
