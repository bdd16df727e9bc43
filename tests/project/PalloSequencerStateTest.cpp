/*
 * Checks the sequencer state that buildPalloSequencerStateJson writes for a decoded project. Most
 * tests build pattern slots in memory, pass them through palloStateOf, which parses the JSON back,
 * and compare single values, key order and number types; one loads the result into the three
 * sequencer engines, and one tests the event limit. The expected numbers rest on a bar of 16 steps
 * and 384 ticks, so one step is 24 ticks.
 */
#include "project/importers/PalloSequencerState.h"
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
// A pattern slot with hits on the given Pallo pads at steps 0 and 4.
PalloPatternSlot patternWithHits(std::vector<int> pads, int stepCount = 16)
{
    PalloPatternSlot pattern;
    pattern.stepCount = stepCount;

    for (const int pad : pads)
    {
        // One byte per step, non-zero for a hit. The row stays 16 bytes long whatever stepCount
        // is, so a 64-step pattern has a row that ends early.
        std::string mask(16, '\0');
        mask[0] = mask[4] = 1;
        pattern.rowMask[static_cast<std::size_t>(pad)] = mask;
    }

    return pattern;
}

PalloDecodedProject palloProjectWith(std::vector<PalloPatternSlot> patterns, std::vector<PalloSongEntry> song = {})
{
    PalloDecodedProject project;
    // Differs from the 120 that the reader falls back to, so finding 97.5 in the output shows that
    // the project's tempo was carried over.
    project.tempo = 97.5;
    project.patterns = std::move(patterns);
    project.song = std::move(song);
    return project;
}

juce::var palloStateOf(const PalloDecodedProject& project)
{
    const auto text = buildPalloSequencerStateJson(project);
    juce::var state;
    // An EXPECT, because ASSERT macros return without a value and so only compile in void
    // functions. After a failed parse the checks of the caller run on and fail as well.
    EXPECT_TRUE(juce::JSON::parse(juce::String::fromUTF8(text.c_str()), state).wasOk());
    return state;
}

std::vector<double> blockStarts(const juce::var& state)
{
    std::vector<double> starts;

    for (const auto& block : arrayOf(state["Arrangement"]["SequenceBlocks"]))
        starts.push_back(block["timelineStartTick"]);

    return starts;
}

TEST(PalloSequencerStateTest, AProjectWithoutPatternsGivesAnEmptySequencer)
{
    const auto state = palloStateOf(palloProjectWith({}));

    // Compared as a vector, so the order of the keys counts and not just their presence.
    EXPECT_EQ(keysOf(state), (std::vector<std::string> { "version", "SongName", "Transport", "Playback",
                                                         "PatternEngine", "SequenceEngine", "Arrangement" }));
    EXPECT_TRUE(state["version"].isInt());
    EXPECT_EQ(static_cast<int>(state["version"]), 2);
    EXPECT_EQ(state["SongName"].toString(), "SONG");
    EXPECT_DOUBLE_EQ(static_cast<double>(state["Transport"]["bpm"]), 97.5);
    EXPECT_EQ(static_cast<int>(state["Playback"]["activePlaybackSequenceNumber"]), 1);
    EXPECT_TRUE(arrayOf(state["PatternEngine"]["patterns"]).isEmpty());
    EXPECT_TRUE(arrayOf(state["SequenceEngine"]["sequences"]).isEmpty());

    const auto& arrangement = state["Arrangement"];
    EXPECT_EQ(keysOf(arrangement), (std::vector<std::string> { "SongTimelineGrid", "PadLanes", "PadClips",
                                                               "SequenceBlocks", "LocalPadPhrases", "AudioAssets",
                                                               "AudioLanes", "AudioClips", "IdCounters" }));
    EXPECT_TRUE(arrayOf(arrangement["SequenceBlocks"]).isEmpty());
    EXPECT_TRUE(arrayOf(arrangement["PadLanes"]).isEmpty());

    // Each counter holds the next free id and ids start at 1, so an empty state has all of them at
    // 1.
    for (const auto& counter : { "nextPatternId", "nextPhraseId", "nextEventId" })
        EXPECT_DOUBLE_EQ(static_cast<double>(state["PatternEngine"][counter]), 1.0) << counter;

    for (const auto& counter : arrangement["IdCounters"].getDynamicObject()->getProperties())
        EXPECT_DOUBLE_EQ(static_cast<double>(counter.value), 1.0) << counter.name.toString();
}

TEST(PalloSequencerStateTest, BarsFollowTheStepCount)
{
    // Steps are rounded up to whole bars of 16: 17 and 20 steps give 2 bars, 64 give 4, and a
    // single step still gives 1. A 2-bar block is then 2 * 384 = 768 ticks long.
    for (const auto& [steps, bars] :
         std::vector<std::pair<int, int>> { { 20, 2 }, { 64, 4 }, { 1, 1 }, { 16, 1 }, { 17, 2 } })
    {
        const auto state = palloStateOf(palloProjectWith({ patternWithHits({ 0 }, steps) }));
        const auto& pattern = arrayOf(state["PatternEngine"]["patterns"])[0];

        EXPECT_EQ(static_cast<int>(pattern["bars"]), bars) << steps;
        EXPECT_EQ(static_cast<int>(state["SequenceEngine"]["sequences"][0]["bars"]), bars) << steps;
        EXPECT_DOUBLE_EQ(static_cast<double>(state["Arrangement"]["SequenceBlocks"][0]["timelineLengthTicks"]),
                         bars * 384.0);
    }
}

TEST(PalloSequencerStateTest, HitsOnOnePadOfBankCInTheSecondPattern)
{
    // The first slot has no hits and writes nothing, yet names count it: the second slot is "PALLO
    // 2" while its sequence gets number 1. Pallo groups hold 8 pads, so pad 17 = 2 * 8 + 1 is the
    // second pad of group 2, named C. That pad has the global index 33 = 2 * 16 + 1.
    const auto state = palloStateOf(palloProjectWith({ PalloPatternSlot {}, patternWithHits({ 17 }) }));

    const auto& patterns = arrayOf(state["PatternEngine"]["patterns"]);
    ASSERT_EQ(patterns.size(), 1);
    EXPECT_EQ(patterns[0]["name"].toString(), "PALLO 2 C");
    EXPECT_EQ(static_cast<int>(patterns[0]["groupIndex"]), 2);
    EXPECT_EQ(keysOf(patterns[0]),
              (std::vector<std::string> { "patternId", "groupIndex", "name", "bars", "signatureNumerator",
                                          "signatureDenominator", "timing", "swingPercent", "humanizePercent",
                                          "probabilityPercent", "padPhrases" }));

    const auto& phrases = arrayOf(patterns[0]["padPhrases"]);
    ASSERT_EQ(phrases.size(), 1);
    EXPECT_EQ(static_cast<int>(phrases[0]["globalPadIndex"]), 33);
    EXPECT_EQ(arrayOf(phrases[0]["events"]).size(), 2);

    const auto& sequence = state["SequenceEngine"]["sequences"][0];
    EXPECT_EQ(sequence["name"].toString(), "PALLO SEQUENCE 2");
    EXPECT_EQ(static_cast<int>(sequence["sequenceNumber"]), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(sequence["tempoBpm"]), 97.5);
    EXPECT_EQ(static_cast<int>(sequence["patternSlots"][0]["groupIndex"]), 2);

    const auto& block = state["Arrangement"]["SequenceBlocks"][0];
    EXPECT_EQ(static_cast<int>(block["sourceSequenceNumber"]), 1);
    EXPECT_EQ(static_cast<int>(state["Arrangement"]["PadLanes"][0]["globalPadIndex"]), 33);
}

TEST(PalloSequencerStateTest, EventValuesFromTheRows)
{
    PalloPatternSlot pattern;
    pattern.stepCount = 8;
    // Hits at steps 0, 1, 2, 3 and 5, which start at ticks 0, 24, 48, 72 and 120. The other rows
    // are shorter on purpose: steps past their end take the defaults of velocity 100, one step of
    // length, and no nudge or pan.
    pattern.rowMask[0] = std::string("\x01\x01\x01\x01\x00\x01", 6);
    // Velocity bytes are unsigned and held to 1 to 127, so 0x00 gives 1 and 0xff gives 127. A gate
    // length counts steps and is at least one: 0 gives 24 ticks and 3 gives 72.
    pattern.rowVelocities[0] = std::string("\x00\xff\x40", 3);
    pattern.rowGateLengths[0] = std::string("\x00\x03", 2);
    // Nudge and pan bytes are signed. 0xc8 is -56 and is held to -30; 0x78 is 120 and 0x88 is
    // -120, held to 100 and -100.
    pattern.rowNudges[0] = std::string("\xc8\x1e\x05", 3);
    pattern.rowPans[0] = std::string("\x78\x88", 2);

    const auto state = palloStateOf(palloProjectWith({ pattern }));
    const auto& events = arrayOf(state["PatternEngine"]["patterns"][0]["padPhrases"][0]["events"]);

    struct Expected
    {
        double start, length;
        int velocity, nudge, pan;
    };

    const Expected expected[] = { { 0, 24, 1, -30, 100 },
                                  { 24, 72, 127, 30, -100 },
                                  { 48, 24, 64, 5, 0 },
                                  { 72, 24, 100, 0, 0 },
                                  { 120, 24, 100, 0, 0 } };

    // Has to stop the test on a mismatch, since the loop indexes expected, which has five rows.
    ASSERT_EQ(events.size(), 5);

    for (int i = 0; i < events.size(); ++i)
    {
        const auto& event = events[i];
        EXPECT_EQ(keysOf(event), (std::vector<std::string> { "eventId", "startTick", "lengthTicks", "velocity",
                                                             "nudgePercent", "key", "panPercent", "sliceNumber" }));
        // Ids and ticks are written as doubles, velocity as an integer; the parsed JSON keeps the
        // difference.
        EXPECT_TRUE(event["eventId"].isDouble());
        EXPECT_TRUE(event["startTick"].isDouble());
        EXPECT_TRUE(event["velocity"].isInt());
        EXPECT_DOUBLE_EQ(static_cast<double>(event["eventId"]), i + 1.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(event["startTick"]), expected[i].start) << i;
        EXPECT_DOUBLE_EQ(static_cast<double>(event["lengthTicks"]), expected[i].length) << i;
        EXPECT_EQ(static_cast<int>(event["velocity"]), expected[i].velocity) << i;
        EXPECT_EQ(static_cast<int>(event["nudgePercent"]), expected[i].nudge) << i;
        EXPECT_EQ(static_cast<int>(event["panPercent"]), expected[i].pan) << i;
        EXPECT_EQ(static_cast<int>(event["key"]), 60);
        EXPECT_EQ(static_cast<int>(event["sliceNumber"]), 0);
    }
}

TEST(PalloSequencerStateTest, SongEntriesBecomeBlocksBackToBack)
{
    const auto twoBars = patternWithHits({ 0, 9 }, 32);
    const auto oneBar = patternWithHits({ 3 });

    // Pattern 0 is 32 steps or 768 ticks long and plays three times, at 0, 768 and 1536. Pattern 1
    // has no hits, and 7 and -1 name no pattern, so these entries add neither block nor gap and
    // pattern 2 starts at 2304. It is the second sequence, as the empty pattern takes no number.
    const auto repeated = palloStateOf(
        palloProjectWith({ twoBars, PalloPatternSlot {}, oneBar }, { { 0, 3 }, { 1, 4 }, { 7, 2 }, { -1, 1 }, { 2, 1 } }));
    EXPECT_EQ(blockStarts(repeated), (std::vector<double> { 0, 768, 1536, 2304 }));

    const auto& blocks = arrayOf(repeated["Arrangement"]["SequenceBlocks"]);
    EXPECT_EQ(static_cast<int>(blocks[3]["sourceSequenceNumber"]), 2);
    EXPECT_EQ(arrayOf(blocks[0]["padClipIds"]).size(), 2) << "one clip per phrase, pads 0 and 9 in groups A and B";

    // With no song, each pattern that has hits plays once in file order; the second starts after
    // one bar, at 384.
    const auto withoutSong = palloStateOf(palloProjectWith({ oneBar, PalloPatternSlot {}, PalloPatternSlot {}, twoBars }));
    EXPECT_EQ(blockStarts(withoutSong), (std::vector<double> { 0, 384 }));
    EXPECT_EQ(arrayOf(withoutSong["SequenceEngine"]["sequences"]).size(), 2);
    EXPECT_EQ(withoutSong["SequenceEngine"]["sequences"][1]["name"].toString(), "PALLO SEQUENCE 4");
}

TEST(PalloSequencerStateTest, LocalPhrasesCopyTheEventsWithTheirOwnIds)
{
    // The song plays only the second pattern, twice. Each repeat gets its own clip and its own
    // copy of the phrase with new event ids: 1 and 2 in the first copy, 3 and 4 in the second.
    const auto state = palloStateOf(palloProjectWith({ patternWithHits({ 1 }), patternWithHits({ 2 }) }, { { 1, 2 } }));
    const auto& arrangement = state["Arrangement"];

    const auto& phrases = arrayOf(arrangement["LocalPadPhrases"]);
    ASSERT_EQ(phrases.size(), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(phrases[0]["events"][0]["eventId"]), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(phrases[1]["events"][1]["eventId"]), 4.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(phrases[0]["originPatternId"]), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(phrases[0]["coordinateLengthTicks"]), 384.0);

    const auto& clip = arrangement["PadClips"][1];
    EXPECT_DOUBLE_EQ(static_cast<double>(clip["timelineStartTick"]), 384.0);
    EXPECT_EQ(clip["contentKind"].toString(), "localPhrase");
    EXPECT_DOUBLE_EQ(static_cast<double>(clip["localPhraseId"]), 2.0);

    const auto& counters = arrangement["IdCounters"];
    // One lane serves both clips, and the pad of the unplayed first pattern has none, so the next
    // lane id is 2. Local events and pattern events are counted apart; both reach 4 here, so both
    // counters stand at 5.
    EXPECT_DOUBLE_EQ(static_cast<double>(counters["nextPadLaneId"]), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(counters["nextPadClipId"]), 3.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(counters["nextSequenceBlockId"]), 3.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(counters["nextLocalEventId"]), 5.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(state["PatternEngine"]["nextEventId"]), 5.0);
}

TEST(PalloSequencerStateTest, TheSequencerLoadsWhatIsWritten)
{
    std::vector<PalloPatternSlot> patterns;

    for (int i = 0; i < 101; ++i)
        patterns.push_back(patternWithHits({ i % 32, (i + 9) % 32 }, 1 + i % 64));

    // Sequences stop at 99. Index 98 is the last to have one and gives two blocks, index 0 gives
    // one, and index 100 gives none.
    const auto state = palloStateOf(palloProjectWith(patterns, { { 100, 1 }, { 98, 2 }, { 0, 1 } }));

    sequencer::SequencerPatternEngine patternEngine;
    sequencer::SequencerSequenceEngine sequenceEngine;
    sequencer::SequencerArrangementEngine arrangement;

    // The order matters: the sequence engine is handed the pattern engine, which has to be loaded
    // by then.
    ASSERT_TRUE(patternEngine.loadFromVar(state["PatternEngine"]));
    ASSERT_TRUE(sequenceEngine.loadFromVar(state["SequenceEngine"], patternEngine));
    ASSERT_TRUE(arrangement.loadFromVar(state["Arrangement"]));

    EXPECT_EQ(patternEngine.getPatternCount(), arrayOf(state["PatternEngine"]["patterns"]).size());
    EXPECT_EQ(sequenceEngine.getSequenceCount(), 99) << "later patterns keep their patterns but get no sequence";
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 3) << "pattern 101 has no sequence, so its entry adds nothing";
    EXPECT_EQ(arrangement.getLocalPadPhraseCount(), arrayOf(state["Arrangement"]["LocalPadPhrases"]).size());
    EXPECT_EQ(arrangement.getPadClipCount(), arrayOf(state["Arrangement"]["PadClips"]).size());
}

TEST(PalloSequencerStateTest, AStateOfTooManyEventsIsRefused)
{
    const auto project = palloProjectWith({ patternWithHits({ 0, 1 }) }, { { 0, 3 } });

    // Two pads with two hits make 4 pattern events, and three repeats copy them into 12 more. The
    // limit counts both and is inclusive: 16 passes, 15 is refused.
    EXPECT_NO_THROW(buildPalloSequencerStateJson(project, 16)) << "4 pattern events and 12 copies";

    try
    {
        buildPalloSequencerStateJson(project, 15);
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "PALLO project is too large to import.");
    }
}
} // namespace
