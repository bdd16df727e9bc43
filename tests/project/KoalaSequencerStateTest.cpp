/*
 * Checks the JSON state that a decoded Koala project is turned into, both key by key and by
 * loading it into the sequencer's own engines. Apart from the empty arrangement, the tests put
 * notes into sequences and sequences into a project, write it as text through koalaStateOf and
 * inspect the parsed result. The expected numbers rest on 384 ticks to a 4/4 bar and on 16 pads to
 * a group. Expected ids depend on the order in which patterns, phrases and events are numbered, so
 * a change to sorting or grouping affects several tests.
 */
#include "project/importers/KoalaSequencerState.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nolk;
using namespace nolk::project;
using nolk::project::test::arrayOf;
using nolk::project::test::keysOf;

namespace
{
// Velocity, key and pan stay at the defaults of KoalaNote. The default length of 24 ticks is a
// sixteenth of a 384-tick bar.
KoalaNote note(int pad, std::int64_t start, std::int64_t length = 24)
{
    KoalaNote result;
    result.padIndex = pad;
    result.startTick = start;
    result.lengthTicks = length;
    return result;
}

// The bar count is taken as given and not worked out from the notes, so a caller can place notes
// beyond the end on purpose.
KoalaSequence sequenceOf(std::vector<KoalaNote> notes, int bars = 1, int sourceIndex = 1)
{
    return { sourceIndex, bars, std::move(notes) };
}

KoalaDecodedProject koalaProjectWith(std::vector<KoalaSequence> sequences)
{
    KoalaDecodedProject project;
    project.bpm = 92.5;
    project.swingPercent = 63;
    project.sequences = std::move(sequences);
    return project;
}

// Goes through the written text and back, so the tests see the number types a reader of the text
// gets. The line break is only expected, not asserted, so a failure there still lets the rest of
// the state be checked.
juce::var koalaStateOf(const KoalaDecodedProject& project)
{
    const auto text = buildKoalaSequencerStateJson(project);
    EXPECT_NE(text.find('\n'), std::string::npos) << "written over several lines";
    return nolk::project::test::parseJsonValue(text);
}

// (start, length) of each event of a pattern's phrase.
std::vector<std::pair<double, double>> eventTimes(const juce::var& phrase)
{
    std::vector<std::pair<double, double>> times;

    // Events stay in the order of the JSON array, so comparing the result with a list checks the
    // sorting as well.
    for (const auto& event : arrayOf(phrase["events"]))
        times.emplace_back(event["startTick"], event["lengthTicks"]);

    return times;
}

TEST(KoalaSequencerStateTest, NoSequencesGiveEmptyListsAndCountersAtOne)
{
    // Sequence 4 does not exist here, yet the number is expected back unchanged: it is passed
    // through and not checked against the sequence list.
    auto project = koalaProjectWith({});
    project.activeSequenceNumber = 4;
    const auto state = koalaStateOf(project);

    EXPECT_EQ(keysOf(state), (std::vector<std::string> { "version", "SongName", "Transport", "Playback",
                                                         "PatternEngine", "SequenceEngine", "Arrangement" }));
    EXPECT_EQ(static_cast<int>(state["version"]), 2);
    EXPECT_EQ(state["SongName"].toString(), "SONG");
    EXPECT_EQ(keysOf(state["Transport"]),
              (std::vector<std::string> { "bpm", "signatureNumerator", "signatureDenominator", "playheadTick" }));
    EXPECT_TRUE(state["Transport"]["bpm"].isDouble());
    EXPECT_DOUBLE_EQ(static_cast<double>(state["Transport"]["bpm"]), 92.5);
    // The kind of number matters apart from its value: the cast would turn 4.0 into 4 as well, so
    // isInt is asked first.
    EXPECT_TRUE(state["Playback"]["activePlaybackSequenceNumber"].isInt());
    EXPECT_EQ(static_cast<int>(state["Playback"]["activePlaybackSequenceNumber"]), 4);
    EXPECT_DOUBLE_EQ(static_cast<double>(state["Playback"]["activePlaybackPatternId"]), 0.0);
    EXPECT_TRUE(arrayOf(state["PatternEngine"]["patterns"]).isEmpty());
    EXPECT_TRUE(arrayOf(state["SequenceEngine"]["sequences"]).isEmpty());

    for (const auto& counter : { "nextPatternId", "nextPhraseId", "nextEventId" })
        EXPECT_DOUBLE_EQ(static_cast<double>(state["PatternEngine"][counter]), 1.0) << counter;

    // Compared as text because two JUCE object values are equal only when they hold the same
    // object, and these are built separately.
    EXPECT_EQ(juce::JSON::toString(state["Arrangement"]), juce::JSON::toString(buildEmptyArrangementState()));
}

TEST(KoalaSequencerStateTest, TheEmptyArrangement)
{
    const auto arrangement = buildEmptyArrangementState();

    EXPECT_EQ(keysOf(arrangement), (std::vector<std::string> { "SongTimelineGrid", "PadLanes", "PadClips",
                                                               "SequenceBlocks", "LocalPadPhrases", "AudioAssets",
                                                               "AudioLanes", "AudioClips", "IdCounters" }));
    EXPECT_EQ(arrangement["SongTimelineGrid"].toString(), "1/16");

    for (const auto& key : { "PadLanes", "PadClips", "SequenceBlocks", "LocalPadPhrases", "AudioAssets",
                             "AudioLanes", "AudioClips" })
    {
        EXPECT_TRUE(arrangement[key].isArray()) << key;
        EXPECT_TRUE(arrayOf(arrangement[key]).isEmpty()) << key;
    }

    EXPECT_EQ(keysOf(arrangement["IdCounters"]),
              (std::vector<std::string> { "nextPadLaneId", "nextPadClipId", "nextSequenceBlockId",
                                          "nextLocalPhraseId", "nextLocalEventId", "nextAudioLaneId",
                                          "nextAudioClipId" }));

    for (const auto& counter : arrangement["IdCounters"].getDynamicObject()->getProperties())
    {
        EXPECT_TRUE(counter.value.isDouble()) << counter.name.toString();
        EXPECT_DOUBLE_EQ(static_cast<double>(counter.value), 1.0) << counter.name.toString();
    }

    sequencer::SequencerArrangementEngine engine;
    EXPECT_TRUE(engine.loadFromVar(arrangement));
    EXPECT_EQ(engine.getSequenceBlockCount(), 0);
}

TEST(KoalaSequencerStateTest, NotesOnTwoGroupsGiveTwoPatternsInOneSequence)
{
    // The note of group B is given first, yet the patterns come out in group order. Pad 3 gives 3
    // / 16 = 0, group A and pattern 1; pad 20 gives 20 / 16 = 1, group B and pattern 2.
    const auto state = koalaStateOf(koalaProjectWith({ sequenceOf({ note(20, 0), note(3, 96) }) }));
    const auto& patterns = arrayOf(state["PatternEngine"]["patterns"]);
    const auto& sequences = arrayOf(state["SequenceEngine"]["sequences"]);

    ASSERT_EQ(patterns.size(), 2);
    EXPECT_EQ(keysOf(patterns[0]),
              (std::vector<std::string> { "patternId", "groupIndex", "name", "bars", "signatureNumerator",
                                          "signatureDenominator", "timing", "swingPercent", "humanizePercent",
                                          "probabilityPercent", "padPhrases" }));
    EXPECT_EQ(patterns[0]["name"].toString(), "KOALA SEQ 1 A");
    EXPECT_TRUE(patterns[0]["patternId"].isDouble());
    EXPECT_DOUBLE_EQ(static_cast<double>(patterns[0]["patternId"]), 1.0);
    EXPECT_EQ(static_cast<int>(patterns[0]["groupIndex"]), 0);
    EXPECT_EQ(static_cast<int>(patterns[0]["swingPercent"]), 63);
    EXPECT_EQ(static_cast<int>(patterns[0]["timing"]), 4);
    EXPECT_EQ(patterns[1]["name"].toString(), "KOALA SEQ 1 B");
    EXPECT_DOUBLE_EQ(static_cast<double>(patterns[1]["patternId"]), 2.0);
    // The phrase keeps the index over all groups, 20, and not the position 4 within group B.
    EXPECT_EQ(static_cast<int>(patterns[1]["padPhrases"][0]["globalPadIndex"]), 20);
    EXPECT_DOUBLE_EQ(static_cast<double>(state["PatternEngine"]["nextPatternId"]), 3.0);

    const auto& phrase = patterns[0]["padPhrases"][0];
    EXPECT_EQ(keysOf(phrase), (std::vector<std::string> { "phraseId", "globalPadIndex", "events" }));
    EXPECT_EQ(keysOf(phrase["events"][0]),
              (std::vector<std::string> { "eventId", "startTick", "lengthTicks", "velocity", "nudgePercent", "key",
                                          "panPercent", "sliceNumber" }));

    ASSERT_EQ(sequences.size(), 1);
    EXPECT_EQ(keysOf(sequences[0]), (std::vector<std::string> { "sequenceNumber", "name", "bars", "tempoBpm",
                                                                "signatureNumerator", "signatureDenominator",
                                                                "patternSlots" }));
    EXPECT_EQ(static_cast<int>(sequences[0]["sequenceNumber"]), 1);
    EXPECT_EQ(sequences[0]["name"].toString(), "KOALA SEQUENCE 1");
    EXPECT_DOUBLE_EQ(static_cast<double>(sequences[0]["tempoBpm"]), 92.5);

    const auto& slots = arrayOf(sequences[0]["patternSlots"]);
    ASSERT_EQ(slots.size(), 2);
    EXPECT_EQ(static_cast<int>(slots[0]["groupIndex"]), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(slots[0]["patternId"]), 1.0);
    EXPECT_EQ(static_cast<int>(slots[1]["groupIndex"]), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(slots[1]["patternId"]), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(slots[1]["startTick"]), 0.0);
}

TEST(KoalaSequencerStateTest, EventsOfAPadByStartThenLength)
{
    // This note gets values of its own so that it can be recognised after sorting. Its start of 48
    // puts it third, behind the two notes at 0, which is why index 2 is read below.
    auto last = note(3, 48, 10);
    last.velocity = 7;
    last.key = 72;
    last.panPercent = -25;

    // Two notes of pad 3 start at tick 0 and differ only in length, with 96 before 48 in the
    // input; the shorter must come first. The note of pad 1 is given last, but its phrase leads.
    const auto state =
        koalaStateOf(koalaProjectWith({ sequenceOf({ note(3, 96, 12), note(3, 0, 96), last, note(3, 0, 48), note(1, 200) }) }));
    const auto& phrases = arrayOf(state["PatternEngine"]["patterns"][0]["padPhrases"]);

    ASSERT_EQ(phrases.size(), 2);
    EXPECT_EQ(static_cast<int>(phrases[0]["globalPadIndex"]), 1) << "pads in ascending order";
    EXPECT_EQ(eventTimes(phrases[1]),
              (std::vector<std::pair<double, double>> { { 0, 48 }, { 0, 96 }, { 48, 10 }, { 96, 12 } }));

    const auto& event = phrases[1]["events"][2];
    EXPECT_EQ(static_cast<int>(event["velocity"]), 7);
    EXPECT_EQ(static_cast<int>(event["key"]), 72);
    EXPECT_EQ(static_cast<int>(event["panPercent"]), -25);
    EXPECT_EQ(static_cast<int>(event["nudgePercent"]), 0);
    EXPECT_EQ(static_cast<int>(event["sliceNumber"]), 0);
}

TEST(KoalaSequencerStateTest, NotesPastThePatternAreDroppedAndLongOnesCut)
{
    // 64 bars of 384 ticks end at 24576. A note starting exactly there is already outside and is
    // dropped, while the one at 24000 with length 1000 would end at 25000 and is cut to 24576 -
    // 24000 = 576. Both notes of pad 16 are too late, which leaves group B with a pattern but no
    // phrase.
    const auto state = koalaStateOf(koalaProjectWith({ sequenceOf(
        { note(0, 24576), note(0, 24000, 1000), note(0, 0, 48), note(16, 24576), note(16, 30000) }, 64) }));
    const auto& patterns = arrayOf(state["PatternEngine"]["patterns"]);

    ASSERT_EQ(patterns.size(), 2);
    EXPECT_EQ(static_cast<int>(patterns[0]["bars"]), 64);
    EXPECT_EQ(eventTimes(patterns[0]["padPhrases"][0]),
              (std::vector<std::pair<double, double>> { { 0, 48 }, { 24000, 576 } }));
    EXPECT_TRUE(arrayOf(patterns[1]["padPhrases"]).isEmpty()) << "a group with only late notes keeps its pattern";
    // The empty pattern still gets its slot, so the slot count follows the groups the notes touch,
    // dropped notes included.
    EXPECT_EQ(arrayOf(state["SequenceEngine"]["sequences"][0]["patternSlots"]).size(), 2);
}

TEST(KoalaSequencerStateTest, IdsRunOnAcrossPatternsAndSequences)
{
    // Phrases and events are numbered in one run over the whole project. Pad 0 takes phrase 1 with
    // events 1 and 2, pad 17 phrase 2 with event 3, pad 40 phrase 3 with event 4 and pad 41 phrase
    // 4 with event 5, so the next ids are 5 for phrases and 6 for events.
    const auto state = koalaStateOf(koalaProjectWith({ sequenceOf({ note(0, 0), note(0, 24), note(17, 0) }, 1, 2),
                                             sequenceOf({ note(40, 0), note(41, 0) }, 2, 5) }));
    const auto& patterns = arrayOf(state["PatternEngine"]["patterns"]);
    const auto& sequences = arrayOf(state["SequenceEngine"]["sequences"]);

    ASSERT_EQ(patterns.size(), 3);
    EXPECT_DOUBLE_EQ(static_cast<double>(patterns[0]["padPhrases"][0]["events"][1]["eventId"]), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(patterns[1]["padPhrases"][0]["events"][0]["eventId"]), 3.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(patterns[2]["padPhrases"][1]["events"][0]["eventId"]), 5.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(patterns[2]["padPhrases"][1]["phraseId"]), 4.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(state["PatternEngine"]["nextEventId"]), 6.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(state["PatternEngine"]["nextPhraseId"]), 5.0);

    // Names keep the position in the Koala file; numbers count the imported sequences.
    EXPECT_EQ(patterns[0]["name"].toString(), "KOALA SEQ 2 A");
    EXPECT_EQ(patterns[2]["name"].toString(), "KOALA SEQ 5 C");
    EXPECT_EQ(static_cast<int>(sequences[1]["sequenceNumber"]), 2);
    EXPECT_EQ(sequences[1]["name"].toString(), "KOALA SEQUENCE 5");
    EXPECT_EQ(static_cast<int>(sequences[1]["bars"]), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(sequences[1]["patternSlots"][0]["patternId"]), 3.0);
}

// Patterns and sequences are measured in 4/4 bars, so they are written 4/4: the sequencer
// would cut a 3/4 pattern to 288 ticks a bar and refuse a 7/4 one. The transport keeps the
// project's meter when the sequencer has it.
TEST(KoalaSequencerStateTest, PatternsAreFourFourAndTheTransportKeepsASupportedMeter)
{
    for (const auto& [beatsPerBar, transportNumerator] :
         std::vector<std::pair<int, int>> { { 3, 3 }, { 4, 4 }, { 5, 5 }, { 7, 4 }, { 1, 4 }, { 16, 4 } })
    {
        // Two 4/4 bars hold 768 ticks, so the note at 700 fits. Measured as 3/4 they would hold
        // only 2 * 288 = 576 and the note would be lost, which the event count at the end of the
        // loop detects.
        auto project = koalaProjectWith({ sequenceOf({ note(0, 0), note(0, 700) }, 2) });
        project.beatsPerBar = beatsPerBar;
        const auto state = koalaStateOf(project);

        EXPECT_EQ(static_cast<int>(state["Transport"]["signatureNumerator"]), transportNumerator) << beatsPerBar;
        EXPECT_EQ(static_cast<int>(state["Transport"]["signatureDenominator"]), 4);

        for (const auto& owner : { state["PatternEngine"]["patterns"][0], state["SequenceEngine"]["sequences"][0] })
        {
            EXPECT_EQ(static_cast<int>(owner["signatureNumerator"]), 4) << beatsPerBar;
            EXPECT_EQ(static_cast<int>(owner["signatureDenominator"]), 4) << beatsPerBar;
        }

        sequencer::SequencerPatternEngine patterns;
        ASSERT_TRUE(patterns.loadFromVar(state["PatternEngine"]));
        const auto* pattern = patterns.findPattern(1);
        ASSERT_NE(pattern, nullptr) << beatsPerBar;
        ASSERT_EQ(pattern->padPhrases.size(), 1u);
        EXPECT_EQ(pattern->padPhrases[0].events.size(), 2u) << beatsPerBar;
    }
}

TEST(KoalaSequencerStateTest, TheSequencerLoadsWhatIsWritten)
{
    std::vector<KoalaSequence> sequences;

    // The bar count is chosen so that no note is dropped or cut. For i = 98 the last note starts
    // at 2352, and 1 + (2352 + 407) / 384 = 8 bars give 3072 ticks; for i = 0 the result is 2
    // bars, 768 ticks, enough for the middle note that ends at 96 + 400 = 496. The pads spread the
    // notes of a sequence over one to three groups. At i = 9 two notes on pad 63 overlap, and both
    // must survive.
    for (int i = 0; i < 99; ++i)
        sequences.push_back(sequenceOf({ note(i % 64, 0), note((i * 7) % 64, 96, 400), note(63, 24 * i) },
                                       1 + (24 * i + 407) / 384, i + 1));

    auto project = koalaProjectWith(std::move(sequences));
    project.activeSequenceNumber = 42;
    const auto state = koalaStateOf(project);

    sequencer::SequencerPatternEngine patternEngine;
    sequencer::SequencerSequenceEngine sequenceEngine;
    sequencer::SequencerArrangementEngine arrangement;

    // The sequence engine is handed the pattern engine, so the patterns have to be loaded before
    // it.
    ASSERT_TRUE(patternEngine.loadFromVar(state["PatternEngine"]));
    ASSERT_TRUE(sequenceEngine.loadFromVar(state["SequenceEngine"], patternEngine));
    ASSERT_TRUE(arrangement.loadFromVar(state["Arrangement"]));

    // A load that returns true says nothing about how much was kept, so patterns, sequences and
    // events are counted as well.
    EXPECT_EQ(patternEngine.getPatternCount(), arrayOf(state["PatternEngine"]["patterns"]).size());
    EXPECT_EQ(sequenceEngine.getSequenceCount(), 99);

    std::size_t events = 0;

    for (int index = 0; index < patternEngine.getPatternCount(); ++index)
        for (const auto& phrase : patternEngine.findPattern(patternEngine.getPatternIdAt(index))->padPhrases)
            events += phrase.events.size();

    EXPECT_EQ(events, 3u * 99u);
    // Source indexes run from 1 without gaps, so number and name agree here; sequence 42 comes
    // from i = 41.
    EXPECT_EQ(sequenceEngine.findSequence(42)->name, "KOALA SEQUENCE 42");
}
} // namespace
