/*
 * Checks the sequencer state that buildOstraSequencerStateJson() makes from a decoded project. The
 * tests put the project together with ostraNote() and ostraProjectWith(), parse the JSON through
 * ostraStateOf(), and compare patterns, sequences, the song's arrangement and the id counters,
 * often as whole columns of numbers. The expected values rest on 384 ticks to a unit of sequence
 * length, eight Ostra pads to a bank and sixteen project pads to a group. The last test loads the
 * state into the sequencer's own engines.
 */
#include "project/importers/OstraSequencerState.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace nolk;
using namespace nolk::project;
using nolk::project::test::arrayOf;
using nolk::project::test::keysOf;

namespace
{
// The length stays at OstraNote's default, which the tests see as 24 ticks unless the sequence's
// end cuts it.
OstraNote ostraNote(int pad, std::int64_t start, int velocity = 100)
{
    OstraNote result;
    result.padIndex = pad;
    result.startTick = start;
    result.velocity = velocity;
    return result;
}

// The first test looks for this tempo and swing again. A sequence is given as its number, its
// length in units of 384 ticks and its notes; a song entry as a sequence number and a repeat
// count.
OstraDecodedProject ostraProjectWith(std::vector<OstraSequence> sequences, std::vector<OstraSongEntry> song = {})
{
    OstraDecodedProject project;
    project.bpm = 101.0;
    project.swingPercent = 58;
    project.sequences = std::move(sequences);
    project.songEntries = std::move(song);
    return project;
}

juce::var ostraStateOf(const OstraDecodedProject& project)
{
    return nolk::project::test::parseJsonValue(buildOstraSequencerStateJson(project));
}

// JSON numbers may parse as 32-bit, 64-bit or floating-point values. As doubles they compare
// alike.
double number(const juce::var& value)
{
    return static_cast<double>(value);
}

std::vector<double> numbers(const juce::var& array)
{
    std::vector<double> values;

    for (const auto& value : arrayOf(array))
        values.push_back(number(value));

    return values;
}

// Every value of `key` in the objects of `array`.
std::vector<double> column(const juce::var& array, const char* key)
{
    // An object without the key adds 0 instead of being skipped, so the column keeps one value for
    // each object.
    std::vector<double> values;

    for (const auto& object : arrayOf(array))
        values.push_back(number(object[key]));

    return values;
}

TEST(OstraSequencerStateTest, OneSegmentOnTwoBanksGivesTwoPatternsAndOneSequence)
{
    // Number 2 comes back in the names, while the written sequence gets number 1, which is the
    // number the selection uses.
    auto project = ostraProjectWith({ { 2, 1, { ostraNote(0, 0), ostraNote(9, 0, 64) } } });
    project.selectedSequenceNumber = 1;
    const auto state = ostraStateOf(project);
    const auto& patterns = arrayOf(state["PatternEngine"]["patterns"]);

    ASSERT_EQ(patterns.size(), 2);
    EXPECT_EQ(patterns[0]["name"].toString(), "OSTRA SEQ 2 A");
    EXPECT_EQ(number(patterns[0]["patternId"]), 1.0);
    EXPECT_EQ(static_cast<int>(patterns[0]["padPhrases"][0]["globalPadIndex"]), 0);
    EXPECT_EQ(patterns[1]["name"].toString(), "OSTRA SEQ 2 B");
    EXPECT_EQ(number(patterns[1]["patternId"]), 2.0);
    EXPECT_EQ(static_cast<int>(patterns[1]["groupIndex"]), 1);
    // Pad 9 is bank B's second pad: 1 * 16 + 1 = 17.
    EXPECT_EQ(static_cast<int>(patterns[1]["padPhrases"][0]["globalPadIndex"]), 17);
    EXPECT_EQ(static_cast<int>(patterns[1]["swingPercent"]), 58);
    EXPECT_EQ(static_cast<int>(patterns[1]["padPhrases"][0]["events"][0]["velocity"]), 64);

    // Each bank gave one pattern with one phrase and one event, so ids 1 and 2 are taken in all
    // three series.
    for (const auto& counter : { "nextPatternId", "nextPhraseId", "nextEventId" })
        EXPECT_EQ(number(state["PatternEngine"][counter]), 3.0) << counter;

    const auto& sequences = arrayOf(state["SequenceEngine"]["sequences"]);
    ASSERT_EQ(sequences.size(), 1);
    EXPECT_EQ(static_cast<int>(sequences[0]["sequenceNumber"]), 1);
    EXPECT_EQ(sequences[0]["name"].toString(), "OSTRA SEQUENCE 2");
    EXPECT_EQ(column(sequences[0]["patternSlots"], "patternId"), (std::vector<double> { 1, 2 }));
    EXPECT_EQ(static_cast<int>(state["Playback"]["activePlaybackSequenceNumber"]), 1);
    EXPECT_DOUBLE_EQ(number(state["Transport"]["bpm"]), 101.0);
    EXPECT_EQ(juce::JSON::toString(state["Arrangement"]), juce::JSON::toString(buildEmptyArrangementState()))
        << "no song";
}

TEST(OstraSequencerStateTest, PhrasesByPadAndEventsByTimeCutAtTheSequencesEnd)
{
    // The sequence ends at 64 * 384 = 24576. The note at 24570 stays and is cut to 6 ticks; the
    // one at 24576 starts on the end itself and is dropped, as is the one at 30000. The notes come
    // unsorted, so the builder has to order them by pad and time.
    const auto state = ostraStateOf(ostraProjectWith({ { 1, 64, { ostraNote(3, 24570), ostraNote(1, 96), ostraNote(3, 0), ostraNote(3, 24576),
                                                        ostraNote(1, 0), ostraNote(20, 30000) } } }));
    const auto& patterns = arrayOf(state["PatternEngine"]["patterns"]);

    ASSERT_EQ(patterns.size(), 1) << "group C's only note lies past the end: no pattern, no id";
    const auto& phrases = patterns[0]["padPhrases"];
    EXPECT_EQ(column(phrases, "globalPadIndex"), (std::vector<double> { 1, 3 }));
    EXPECT_EQ(column(phrases[0]["events"], "startTick"), (std::vector<double> { 0, 96 }));
    EXPECT_EQ(column(phrases[1]["events"], "startTick"), (std::vector<double> { 0, 24570 }));
    EXPECT_EQ(column(phrases[1]["events"], "lengthTicks"), (std::vector<double> { 24, 6 }));
    // Ids are given after sorting: pad 1's events take 1 and 2, so pad 3's begin at 3, and dropped
    // notes use up none.
    EXPECT_EQ(column(phrases[1]["events"], "eventId"), (std::vector<double> { 3, 4 }));
    EXPECT_EQ(number(state["PatternEngine"]["nextPatternId"]), 2.0);
}

TEST(OstraSequencerStateTest, EachRepeatIsABlockWithItsOwnCopies)
{
    const auto state =
        ostraStateOf(ostraProjectWith({ { 1, 2, { ostraNote(0, 0), ostraNote(0, 384), ostraNote(8, 96) } } }, { { 1, 3 } }));
    // One pass of the sequence gives two clips, for Ostra pads 0 and 8, and three events. Three
    // passes make six clips and nine local events, which is where the counters at the end come
    // from.
    const auto& arrangement = state["Arrangement"];
    const auto length = 2.0 * 384.0;

    const auto& blocks = arrangement["SequenceBlocks"];
    EXPECT_EQ(column(blocks, "blockId"), (std::vector<double> { 1, 2, 3 }));
    EXPECT_EQ(column(blocks, "timelineStartTick"), (std::vector<double> { 0, length, 2 * length }));
    EXPECT_EQ(column(blocks, "timelineLengthTicks"), (std::vector<double> { length, length, length }));
    // A block names the first pattern of its pass, while the clips each name their own.
    EXPECT_EQ(column(blocks, "sourcePatternId"), (std::vector<double> { 1, 1, 1 }));
    EXPECT_EQ(numbers(blocks[2]["padClipIds"]), (std::vector<double> { 5, 6 }));

    const auto& clips = arrangement["PadClips"];
    ASSERT_EQ(arrayOf(clips).size(), 6);
    // The order of the keys is checked along with their names.
    EXPECT_EQ(keysOf(clips[0]), (std::vector<std::string> { "clipId", "sequenceBlockId", "globalPadIndex",
                                                            "timelineStartTick", "timelineLengthTicks",
                                                            "sourceStartTick", "contentKind", "sourcePatternId",
                                                            "sourcePhraseId", "localPhraseId" }));
    EXPECT_EQ(column(clips, "globalPadIndex"), (std::vector<double> { 0, 16, 0, 16, 0, 16 }));
    EXPECT_EQ(column(clips, "localPhraseId"), (std::vector<double> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(column(clips, "sourcePatternId"), (std::vector<double> { 1, 2, 1, 2, 1, 2 }));
    EXPECT_EQ(clips[1]["contentKind"].toString(), "localPhrase");

    const auto& locals = arrangement["LocalPadPhrases"];
    // Index 4 is the third pass's phrase for pad 0. The first two passes used event ids 1 to 6, so
    // this one begins at 7.
    EXPECT_EQ(column(locals[4]["events"], "eventId"), (std::vector<double> { 7, 8 })) << "local ids run on";
    // Ticks count from the start of the phrase, not of the song: the third block begins at 1536,
    // yet its events stay at 0 and 384.
    EXPECT_EQ(column(locals[4]["events"], "startTick"), (std::vector<double> { 0, 384 }));
    EXPECT_EQ(number(locals[4]["coordinateLengthTicks"]), length);

    const auto& lanes = arrangement["PadLanes"];
    EXPECT_EQ(column(lanes, "globalPadIndex"), (std::vector<double> { 0, 16 }));
    // A lane gathers one pad's clips over all blocks. Pad 16 has the second clip of each pass,
    // hence 2, 4 and 6.
    EXPECT_EQ(numbers(lanes[1]["clipIds"]), (std::vector<double> { 2, 4, 6 }));

    const auto& counters = arrangement["IdCounters"];
    EXPECT_EQ(number(counters["nextSequenceBlockId"]), 4.0);
    EXPECT_EQ(number(counters["nextPadClipId"]), 7.0);
    EXPECT_EQ(number(counters["nextLocalPhraseId"]), 7.0);
    EXPECT_EQ(number(counters["nextLocalEventId"]), 10.0);
    // Lanes go by pad and not by pass, so three passes still make two.
    EXPECT_EQ(number(counters["nextPadLaneId"]), 3.0);
    // The pattern engine's own ids start again at 1.
    EXPECT_EQ(number(state["PatternEngine"]["nextEventId"]), 4.0);
}

TEST(OstraSequencerStateTest, AnEntryWithoutPatternsAddsNoBlockAndKeepsTheCursor)
{
    // Sequence 2's only note lies past its end, so it has no pattern and is not written.
    const auto state = ostraStateOf(ostraProjectWith({ { 1, 1, { ostraNote(0, 0) } }, { 2, 1, { ostraNote(1, 500) } } },
                                           { { 1, 1 }, { 2, 2000000000 }, { 3, 4 }, { 1, 1 } }));
    // Sequence 1 fills 384 ticks. The second entry's sequence has no pattern and the third's
    // doesn't exist, so their repeats, two billion in one case, leave the cursor where it was and
    // the last entry starts at 384.
    const auto& blocks = state["Arrangement"]["SequenceBlocks"];

    EXPECT_EQ(arrayOf(state["SequenceEngine"]["sequences"]).size(), 1);
    EXPECT_EQ(column(blocks, "blockId"), (std::vector<double> { 1, 2 }));
    EXPECT_EQ(column(blocks, "timelineStartTick"), (std::vector<double> { 0, 384 }));
    EXPECT_EQ(column(blocks, "sourceSequenceNumber"), (std::vector<double> { 1, 1 }));
}

TEST(OstraSequencerStateTest, TheSongsCopiesCountAgainstTheEventLimit)
{
    // Two pattern events and two copies for each repeat pass the limit of 1000 at the 500th
    // repeat, out of two billion. The excess has to be noticed without building them all.
    const auto project = ostraProjectWith({ { 1, 1, { ostraNote(0, 0), ostraNote(1, 24) } } }, { { 1, 2000000000 } });

    EXPECT_THROW(
        {
            try
            {
                buildOstraSequencerStateJson(project, 1000);
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ(error.what(), "OSTRA project is too large to import.");
                // Thrown again so that EXPECT_THROW sees it and checks the type; the inner catch
                // is there for the message.
                throw;
            }
        },
        std::runtime_error);

    // Two pattern events and four copies fit a limit of six.
    const auto state = nolk::project::test::parseJsonValue(
        buildOstraSequencerStateJson(ostraProjectWith({ { 1, 1, { ostraNote(0, 0), ostraNote(1, 24) } } }, { { 1, 2 } }), 6));
    // 2 + 2 * 2 = 6, so a total equal to the limit is still accepted.
    EXPECT_EQ(arrayOf(state["Arrangement"]["SequenceBlocks"]).size(), 2);
}

TEST(OstraSequencerStateTest, TheSequencerLoadsTheSong)
{
    std::vector<OstraSequence> sequences;

    // The lengths cycle through 1, 2 and 3 units, and some notes fall past the end: with i = 9 the
    // length is 384, but 96 * 9 = 864. The note on pad 31 at tick 24 fits into every sequence.
    for (int i = 0; i < 12; ++i)
        sequences.push_back({ i + 1, 1 + i % 3, { ostraNote(i % 32, 0), ostraNote((i * 7) % 32, 96 * i), ostraNote(31, 24) } });

    const auto state = ostraStateOf(ostraProjectWith(std::move(sequences), { { 3, 2 }, { 12, 1 }, { 1, 4 } }));

    sequencer::SequencerPatternEngine patternEngine;
    sequencer::SequencerSequenceEngine sequenceEngine;
    sequencer::SequencerArrangementEngine arrangement;

    // The pattern engine has to be loaded first, because the sequence engine takes it as an
    // argument when it loads.
    ASSERT_TRUE(patternEngine.loadFromVar(state["PatternEngine"]));
    ASSERT_TRUE(sequenceEngine.loadFromVar(state["SequenceEngine"], patternEngine));
    ASSERT_TRUE(arrangement.loadFromVar(state["Arrangement"]));

    EXPECT_EQ(sequenceEngine.getSequenceCount(), 12);
    // The song's repeats add up to 2 + 1 + 4 = 7 blocks.
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 7);
    EXPECT_EQ(arrangement.getPadClipCount(), arrayOf(state["Arrangement"]["PadClips"]).size());
    // Pad 31 is bank D's eighth pad, so its lane is 3 * 16 + 7 = 55, with one clip for each block.
    EXPECT_EQ(arrangement.getPadClipCountForLane(16 * 3 + 7), 7) << "Ostra pad 31 plays on every block";
}
} // namespace
