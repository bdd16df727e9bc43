/*
 * Builds the sequencer's JSON state from a decoded project in three passes: patterns, then
 * sequences, then the song. Each pass leaves behind maps that the next ones read, so the order is
 * fixed. A pattern or sequence that would be empty is left out, and later passes take its absence
 * from the maps as the sign to skip it. Events of the patterns and of the song's copies run
 * against one shared limit.
 */
#include "project/importers/PalloSequencerState.h"

#include "project/importers/ForeignImportLayout.h"
#include "project/importers/ForeignSequencerState.h"
#include "project/importers/PalloProjectReader.h"
#include "project/json/JsonValueWriters.h"
#include "sequencer/SequencerJsonReaders.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace nolk::project
{
namespace
{
// A step is a sixteenth of a bar here, so 16 steps span 384 ticks.
constexpr std::int64_t ticksPerStep = 24;
constexpr int maximumPatternBars = 4;
constexpr int maximumSequenceBars = 64;
constexpr int maximumSequences = 99;

using sequencer::jsonIdValue;

// Whether a plain char is signed depends on the platform, so the cast fixes it: byte 0xF6 reads as
// -10.
int signedByte(char byte)
{
    return static_cast<signed char>(byte);
}

// The counterpart for values without a sign: byte 0xC8 reads as 200, not -56.
int unsignedByte(char byte)
{
    return static_cast<unsigned char>(byte);
}

// Meant for a single build: the id counters, the event count and the maps carry on from pass to
// pass and are not reset.
class PalloSequencerStateBuilder
{
public:
    PalloSequencerStateBuilder(const PalloDecodedProject& project, std::int64_t maximumEvents)
        : decoded(project), eventCount(maximumEvents, palloMessages::tooLarge)
    {
    }

    // The named locals fix the order of the passes. Written as arguments of the last call they
    // could run in any order, and the sequences might look for patterns that do not exist yet.
    std::string build()
    {
        const auto patternEngine = buildPatternEngineState();
        const auto sequenceEngine = buildSequenceEngineState();
        const auto arrangement = buildPalloArrangementState();
        return writeForeignSequencerState(decoded.tempo, 4, 1, patternEngine, sequenceEngine, arrangement);
    }

private:
    static std::vector<ForeignPadEvent> rowEvents(const PalloPatternSlot& pattern, std::size_t row)
    {
        const auto& mask = pattern.rowMask[row];
        const auto& velocities = pattern.rowVelocities[row];
        const auto& gates = pattern.rowGateLengths[row];
        const auto& nudges = pattern.rowNudges[row];
        const auto& pans = pattern.rowPans[row];
        std::vector<ForeignPadEvent> events;

        // Stops at the shorter of step count and mask, so mask bytes beyond the pattern's length
        // are ignored and a short mask means no further hits.
        for (std::size_t step = 0; step < static_cast<std::size_t>(pattern.stepCount) && step < mask.size(); ++step)
        {
            if (mask[step] == 0)
                continue;

            ForeignPadEvent event;
            event.startTick = static_cast<std::int64_t>(step) * ticksPerStep;
            // The gate byte counts steps, with a minimum of one: 3 gives 72 ticks, while 0 or a
            // missing byte gives 24.
            event.lengthTicks =
                step < gates.size() ? ticksPerStep * std::max(unsignedByte(gates[step]), 1) : ticksPerStep;
            // A hit stays audible to the engine as velocity 1 at the lowest: 0 becomes 1, 200
            // becomes 127, and a missing byte gives 100.
            event.velocity = step < velocities.size() ? std::clamp(unsignedByte(velocities[step]), 1, 127) : 100;
            event.nudgePercent = step < nudges.size() ? std::clamp(signedByte(nudges[step]), -30, 30) : 0;
            event.panPercent = step < pans.size() ? std::clamp(signedByte(pans[step]), -100, 100) : 0;
            events.push_back(event);
        }

        return events;
    }

    // Splits each source pattern into up to one pattern per bank, with one phrase per pad that has
    // hits, and stores the results in `patterns` for the two later passes.
    juce::var buildPatternEngineState()
    {
        juce::Array<juce::var> patternObjects;

        for (std::size_t index = 0; index < decoded.patterns.size(); ++index)
        {
            const auto& source = decoded.patterns[index];

            for (int group = 0; group < palloBankCount; ++group)
            {
                ForeignPattern pattern;
                juce::Array<juce::var> phraseObjects;

                for (int pad = 0; pad < palloPadsPerBank; ++pad)
                {
                    // With 8 pads per bank, group 2 and pad 3 read row 19.
                    auto events = rowEvents(source, static_cast<std::size_t>(group * palloPadsPerBank + pad));

                    // Skipped before any id is taken, so silent pads leave no gaps in the ids.
                    if (events.empty())
                        continue;

                    // Counted before the JSON objects are made, so a project over the limit stops
                    // before that work is done.
                    eventCount.add(events.size());
                    juce::Array<juce::var> eventObjects;

                    for (const auto& event : events)
                        eventObjects.add(makeForeignPadEventVar(event, eventIds.take()));

                    ForeignPatternPhrase phrase { phraseIds.take(), group * foreignPadsPerGroup + pad,
                                                  std::move(events) };
                    // The phrase's object has to be made before the phrase is moved into the
                    // pattern on the next line.
                    phraseObjects.add(makeForeignPhraseObject(phrase, eventObjects));
                    pattern.phrases.push_back(std::move(phrase));
                }

                if (pattern.phrases.empty())
                    continue;

                pattern.patternId = patternIds.take();
                // Rounds up to whole bars: 16 steps give 1 bar, 17 give 2 and 64 give 4.
                pattern.bars = std::clamp((source.stepCount + 15) / 16, 1, maximumPatternBars);
                pattern.lengthTicks = pattern.bars * foreignTicksPerBar;

                const auto name =
                    "PALLO " + juce::String(static_cast<juce::int64>(index) + 1) + " " + foreignGroupLetter(group);
                patternObjects.add(
                    makeForeignPatternObject(pattern, group, name, source.swingPercent, phraseObjects));
                // Comes last because it moves the pattern away. The key holds the zero-based
                // index, while the name above counts from 1.
                patterns.emplace(std::make_pair(index, group), std::move(pattern));
            }
        }

        // Peeked after the loops, so the engine continues with ids that no imported item uses.
        return makeJsonObject({ { "patterns", patternObjects },
                                { "nextPatternId", jsonIdValue(patternIds.peek()) },
                                { "nextPhraseId", jsonIdValue(phraseIds.peek()) },
                                { "nextEventId", jsonIdValue(eventIds.peek()) } });
    }

    juce::var buildSequenceEngineState()
    {
        juce::Array<juce::var> sequenceObjects;

        // The limit counts sequences made, not patterns visited, so patterns without hits do not
        // use it up.
        for (std::size_t index = 0; index < decoded.patterns.size() && sequenceObjects.size() < maximumSequences;
             ++index)
        {
            juce::Array<juce::var> slots;
            int longestBars = 1;

            for (int group = 0; group < palloBankCount; ++group)
            {
                const auto found = patterns.find({ index, group });

                if (found == patterns.end())
                    continue;

                longestBars = std::max(longestBars, found->second.bars);
                slots.add(makeForeignPatternSlot(group, found->second.patternId));
            }

            if (slots.isEmpty())
                continue;

            // Numbers follow the sequences made, names follow the source pattern. If the second of
            // three patterns has no hits, the third becomes number 2 with the name "PALLO SEQUENCE
            // 3".
            const int number = sequenceObjects.size() + 1;
            sequenceNumbers[index] = number;
            sequenceLengths[index] = longestBars * foreignTicksPerBar;

            sequenceObjects.add(makeForeignSequenceObject(
                number, "PALLO SEQUENCE " + juce::String(static_cast<juce::int64>(index) + 1),
                std::clamp(longestBars, 1, maximumSequenceBars), decoded.tempo, slots));
        }

        return makeJsonObject({ { "sequences", sequenceObjects } });
    }

    // An empty song plays each sequence once in source order, which the sorted map gives. A song
    // whose entries all lack a sequence does not fall back to this and adds no blocks.
    juce::var buildPalloArrangementState()
    {
        if (decoded.song.empty())
        {
            for (const auto& [index, number] : sequenceNumbers)
                appendBlock(index);
        }
        else
        {
            for (const auto& entry : decoded.song)
            {
                // An entry without a sequence adds nothing however often it repeats.
                if (entry.patternIndex < 0 || ! sequenceNumbers.contains(static_cast<std::size_t>(entry.patternIndex)))
                    continue;

                for (int repeat = 0; repeat < entry.repeatCount; ++repeat)
                    appendBlock(static_cast<std::size_t>(entry.patternIndex));
            }
        }

        return song.state();
    }

    // One sequence block for Pallo pattern `index`, at the current song position.
    void appendBlock(std::size_t index)
    {
        const auto sequence = sequenceNumbers.find(index);

        if (sequence == sequenceNumbers.end())
            return;

        // Pointers into the map stay valid, since a std::map does not move its elements and
        // `patterns` no longer changes in this pass.
        std::vector<const ForeignPattern*> blockPatterns;

        for (int group = 0; group < palloBankCount; ++group)
            if (const auto found = patterns.find({ index, group }); found != patterns.end())
                blockPatterns.push_back(&found->second);

        // The lookup of the length cannot fail, because both sequence maps are filled together for
        // the same index.
        song.appendBlock(sequence->second, sequenceLengths.at(index), blockPatterns);
    }

    // Held by reference, so the decoded project must outlive the builder.
    const PalloDecodedProject& decoded;
    // Must be declared before `song`, whose initializer takes it; members are initialized in
    // declaration order.
    ForeignEventCount eventCount;

    ForeignIdCounter patternIds, phraseIds, eventIds;
    ForeignSongArrangement song { eventCount };

    // Keyed by (Pallo pattern index, group).
    std::map<std::pair<std::size_t, int>, ForeignPattern> patterns;
    // Both maps are keyed by the zero-based source pattern index and give the sequence's number
    // and its length in ticks.
    std::map<std::size_t, int> sequenceNumbers;
    std::map<std::size_t, std::int64_t> sequenceLengths;
};
} // namespace

std::string buildPalloSequencerStateJson(const PalloDecodedProject& decoded, std::int64_t maximumEvents)
{
    return PalloSequencerStateBuilder(decoded, maximumEvents).build();
}

} // namespace nolk::project
