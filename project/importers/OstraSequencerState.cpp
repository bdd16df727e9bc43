/*
 * Turns the decoded sequences and song entries of an Ostra project into the sequencer state JSON.
 * Notes are split by group and pad into patterns of phrases and events, patterns are gathered into
 * sequences, and the song lines those sequences up as blocks. The pattern table links the stages:
 * building the pattern engine fills it, and both the sequence list and the arrangement read it, so
 * the patterns must be built first. A sequence is known throughout by its position plus one, while
 * its own number appears only in display names.
 */
#include "project/importers/OstraSequencerState.h"

#include "project/importers/ForeignImportLayout.h"
#include "project/importers/OstraProjectReader.h"
#include "project/json/JsonValueWriters.h"
#include "sequencer/SequencerJsonReaders.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nolk::project
{
namespace
{
using sequencer::jsonIdValue;

constexpr int groupCount = ostraPadCount / ostraPadsPerBank;

std::int64_t lengthOf(const OstraSequence& sequence)
{
    return sequence.bars * foreignTicksPerBar;
}

// The events of one pad's notes inside a pattern of `length` ticks, each a sixteenth cut at
// the pattern's end; notes at or past the end are dropped.
std::vector<ForeignPadEvent> padEvents(std::vector<OstraNote> notes, std::int64_t length)
{
    // The sort is stable, so notes on the same tick keep their decoded order and receive their
    // event ids in that order.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const OstraNote& a, const OstraNote& b) { return a.startTick < b.startTick; });
    std::vector<ForeignPadEvent> events;

    for (const auto& note : notes)
    {
        if (note.startTick >= length)
            continue;

        ForeignPadEvent event;
        event.startTick = note.startTick;
        // With 10 ticks left before the end, a longer sixteenth is cut to 10. The check above
        // leaves at least one tick here.
        event.lengthTicks = std::max<std::int64_t>(std::min(length - note.startTick, ostraNoteLengthTicks), 1);
        event.velocity = note.velocity;
        event.key = note.key;
        event.panPercent = note.panPercent;
        events.push_back(event);
    }

    return events;
}
} // namespace

int ostraGlobalPadIndex(int padIndex)
{
    // Pad 10 is slot 2 of group 1 and gives 16 x 1 + 2 = 18. Ostra fills only the first eight of a
    // group's sixteen pads.
    return foreignPadsPerGroup * (padIndex / ostraPadsPerBank) + padIndex % ostraPadsPerBank;
}

juce::var buildOstraPatternEngineState(const OstraDecodedProject& decoded, OstraPatternTable& patternTable)
{
    // The counters run on across all sequences and groups, so no id is repeated between two
    // patterns of the project.
    ForeignIdCounter patternIds, phraseIds, eventIds;
    juce::Array<juce::var> patternObjects;

    for (std::size_t index = 0; index < decoded.sequences.size(); ++index)
    {
        const auto& sequence = decoded.sequences[index];
        // The table key is the position, not sequence.number: the third sequence is 3 here even if
        // it is named "OSTRA SEQ 7". Song entries are looked up by the same number.
        const int number = static_cast<int>(index) + 1;
        // By group, then by global pad in ascending order.
        std::array<std::map<int, std::vector<OstraNote>>, groupCount> byGroup;

        // The pad index selects the array element directly, so each note must already carry a pad
        // from 0 to 31.
        for (const auto& note : sequence.notes)
            byGroup[static_cast<std::size_t>(note.padIndex / ostraPadsPerBank)][ostraGlobalPadIndex(note.padIndex)]
                .push_back(note);

        for (int group = 0; group < groupCount; ++group)
        {
            // The id stays 0 until the pattern is known to have a phrase, so dropped groups use up
            // no pattern id.
            ForeignPattern pattern { 0, sequence.bars, lengthOf(sequence), {} };
            juce::Array<juce::var> phraseObjects;

            for (const auto& [globalPad, notes] : byGroup[static_cast<std::size_t>(group)])
            {
                auto events = padEvents(notes, pattern.lengthTicks);

                if (events.empty())
                    continue;

                juce::Array<juce::var> eventObjects;

                for (const auto& event : events)
                    eventObjects.add(makeForeignPadEventVar(event, eventIds.take()));

                // The event objects are made before this line because the events are moved into
                // the phrase here.
                ForeignPatternPhrase phrase { phraseIds.take(), globalPad, std::move(events) };
                phraseObjects.add(makeForeignPhraseObject(phrase, eventObjects));
                pattern.phrases.push_back(std::move(phrase));
            }

            // A group whose notes all lie past the sequence's end gets no pattern.
            if (pattern.phrases.empty())
                continue;

            pattern.patternId = patternIds.take();
            const auto name = "OSTRA SEQ " + juce::String(sequence.number) + " " + foreignGroupLetter(group);
            // This needs the final pattern id and the phrases, so it comes before the pattern is
            // moved into the table.
            patternObjects.add(makeForeignPatternObject(pattern, group, name, decoded.swingPercent, phraseObjects));
            patternTable.emplace(std::make_pair(number, group), std::move(pattern));
        }
    }

    // The counters are read after the loops, when every id in the patterns has been taken.
    return makeJsonObject({ { "patterns", patternObjects },
                            { "nextPatternId", jsonIdValue(patternIds.peek()) },
                            { "nextPhraseId", jsonIdValue(phraseIds.peek()) },
                            { "nextEventId", jsonIdValue(eventIds.peek()) } });
}

juce::var buildOstraArrangementState(const OstraDecodedProject& decoded, const OstraPatternTable& patternTable,
                                     const OstraSequenceLengths& sequenceLengths, ForeignEventCount& eventCount)
{
    if (decoded.songEntries.empty())
        return buildEmptyArrangementState();

    ForeignSongArrangement song(eventCount);

    for (const auto& entry : decoded.songEntries)
    {
        const auto length = sequenceLengths.find(entry.sequenceNumber);

        // An entry without a written sequence adds nothing however often it repeats.
        if (length == sequenceLengths.end() || patternTable.empty())
            continue;

        // These pointers refer to patterns inside the table, which is not changed while the song
        // is built. One list serves all repeats of the entry.
        std::vector<const ForeignPattern*> patterns;

        for (int group = 0; group < groupCount; ++group)
            if (const auto found = patternTable.find({ entry.sequenceNumber, group }); found != patternTable.end())
                patterns.push_back(&found->second);

        // Every block adds at least one event, so the event count bounds the repeats.
        for (int repeat = 0; repeat < entry.repeats; ++repeat)
            if (! song.appendBlock(entry.sequenceNumber, length->second, patterns))
                break;
    }

    return song.state();
}

std::string buildOstraSequencerStateJson(const OstraDecodedProject& decoded, std::int64_t maximumEvents)
{
    OstraPatternTable patternTable;
    const auto patternEngine = buildOstraPatternEngineState(decoded, patternTable);

    OstraSequenceLengths sequenceLengths;
    juce::Array<juce::var> sequences;

    for (std::size_t index = 0; index < decoded.sequences.size(); ++index)
    {
        const auto& sequence = decoded.sequences[index];
        const int number = static_cast<int>(index) + 1;
        const auto slots = makeForeignPatternSlots(patternTable, number);

        // A skipped sequence leaves a gap in the numbers: if the second of three has no pattern, 1
        // and 3 are written. It gets no length either, which is how the arrangement knows to pass
        // over it.
        if (slots.isEmpty())
            continue;

        sequenceLengths[number] = lengthOf(sequence);
        sequences.add(makeForeignSequenceObject(number, "OSTRA SEQUENCE " + juce::String(sequence.number),
                                                sequence.bars, decoded.bpm, slots));
    }

    // The patterns' events and the song's copies of them count together.
    ForeignEventCount eventCount(maximumEvents, ostraMessages::tooLarge);

    // The notes are counted before the arrangement is built, so the song's copies start from this
    // total. Notes that padEvents dropped are included.
    for (const auto& sequence : decoded.sequences)
        eventCount.add(sequence.notes.size());

    const auto arrangement = buildOstraArrangementState(decoded, patternTable, sequenceLengths, eventCount);

    return writeForeignSequencerState(decoded.bpm, 4, decoded.selectedSequenceNumber, patternEngine,
                                      makeJsonObject({ { "sequences", sequences } }), arrangement);
}

} // namespace nolk::project
