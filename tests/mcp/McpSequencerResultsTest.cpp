// The pattern, sequence and song arrangement results read from a live engine: step metrics
// per signature and timing, the steps events occupy, which phrases are listed, the order of
// the members, the refusals, and the song's entries and layout.
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/ToolError.h"
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/sequencer/PatternEngineTestAccess.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using json::toOneLineText;
using sequencer::TimingDivision;

// Builds a headless host for each test, shapes patterns, sequences and song blocks through its
// live engines, and then compares what the service reports about them. The tests change state
// through the engines and read it back through the service, so both must belong to the same host.
// Expected values are mostly compared as one-line JSON text, which also fixes member order;
// separate type checks cover what text cannot show. Members are constructed in order, so the
// message manager and the config folder exist before the host and outlive it.
class McpSequencerResultsTest : public ::testing::Test
{
protected:
    desktop::DesktopMcpService& service() { return host.service(); }
    sequencer::SequencerPatternEngine& patterns() { return host.audioEngine().sequencerPatternEngine(); }

    // A pattern of the group (0-based) with the given shape.
    std::uint64_t makePattern(int groupIndex, int bars, int numerator, int denominator, TimingDivision timing)
    {
        // Failures here use EXPECT because the ASSERT macros need a function returning void. The
        // bar count is a request rather than a guarantee: one bar of 7/8 ends up as two, so
        // callers should read the length back instead of assuming it.
        const auto id = patterns().createPattern(groupIndex, "Groove");
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(patterns().setPatternSignature(id, numerator, denominator));
        patterns().setPatternBars(id, bars);
        EXPECT_TRUE(patterns().setPatternTiming(id, timing));
        return id;
    }

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
    HeadlessMcpHost host;
};

// A 4/4 bar is 384 ticks, so a quarter note is 96 and an eighth 48. For 7/8 that gives 7 x 48 =
// 336 per bar, 672 for the two bars it is raised to, and 672 / 24 = 28 steps. For 6/8 it gives
// 288, and with triplet eighths of 32 ticks, 9 steps.
TEST_F(McpSequencerResultsTest, MetricsFollowTheSignatureTimingAndMinimumBars)
{
    struct Case
    {
        const char* name;
        int bars, numerator, denominator;
        TimingDivision timing;
        const char* metrics; // barTicks, patternTicks, stepCount, ticksPerStep, visiblePageCount, minimumBars
    };
    const Case cases[] = {
        { "2 bars 4/4 at 1/16", 2, 4, 4, TimingDivision::Sixteenth, "384,768,32,24,2,1" },
        { "1 bar 7/8 is raised to the minimum of 2", 1, 7, 8, TimingDivision::Sixteenth, "336,672,28,24,2,2" },
        { "6/8 at 1/8t", 1, 6, 8, TimingDivision::EighthTriplet, "288,288,9,32,1,1" },
    };
    for (const auto& c : cases)
    {
        const auto result = service().patternResult(static_cast<long long>(
            makePattern(0, c.bars, c.numerator, c.denominator, c.timing)));
        // Joining the six values in a fixed order lets one string per case state them all, and a
        // mismatch shows the whole set.
        juce::StringArray values;
        for (const auto* member :
             { "barTicks", "patternTicks", "stepCount", "ticksPerStep", "visiblePageCount", "minimumBars" })
            values.add(result[member].toString());
        EXPECT_EQ(values.joinIntoString(","), c.metrics) << c.name;
        // The text above is the same for a 32-bit and a 64-bit integer, so the types need their
        // own check: tick values are 64-bit, counts are 32-bit.
        EXPECT_TRUE(result["barTicks"].isInt64() && result["ticksPerStep"].isInt64()) << c.name;
        EXPECT_TRUE(result["stepCount"].isInt() && result["minimumBars"].isInt()) << c.name;
    }
}

// With a grid, an event counts only when its tick is a multiple of the step: 48 / 24 is step 2,
// while 30 is dropped. Without a grid the tick is rounded to a step and wrapped into the pattern:
// 767 / 24 rounds to 32 and wraps to 0, 11 rounds to 0, 12 rounds up to 1, and -24 gives -1, which
// wraps to 31.
TEST_F(McpSequencerResultsTest, ActiveStepsCountEventsOnTheGridOrAtTheirNearestFreeStep)
{
    struct Case
    {
        const char* name;
        TimingDivision timing;
        // The result keeps this order and its repeats, so the expected list is neither sorted nor
        // reduced to distinct steps.
        std::vector<std::int64_t> eventTicks; // in stored order
        const char* steps;
    };
    const Case cases[] = {
        { "off the 1/16 grid adds nothing, on it adds its step", TimingDivision::Sixteenth, { 30, 48 }, "[2]" },
        { "free timing: the end wraps to 0, halves round up", TimingDivision::NoGrid, { 767, 11, 12 }, "[0, 0, 1]" },
        { "free timing: a tick before the start counts back from the end", TimingDivision::NoGrid, { -24 },
          "[31]" },
        { "one step twice, in event order, unsorted", TimingDivision::Sixteenth, { 96, 48, 48 }, "[4, 2, 2]" },
        { "no events", TimingDivision::Sixteenth, {}, "[]" },
    };
    for (const auto& c : cases)
    {
        // Built by hand rather than in the engine, so ticks such as -24 can be fed in directly.
        sequencer::Pattern pattern;
        pattern.timing = c.timing; // 2 bars of 4/4: 768 ticks, 32 steps of 24
        sequencer::PadPhrase phrase;
        std::uint64_t eventId = 1;
        for (const auto tick : c.eventTicks)
            phrase.events.push_back({ eventId++, tick, 0 });
        const auto metrics = sequencer::patternMetrics(pattern);
        // The expected steps hold only for this length and step count, which come from the
        // pattern's default shape. The free-timing cases must have the same 32 steps.
        ASSERT_EQ(metrics.lengthTicks, 768);
        ASSERT_EQ(metrics.stepCount, 32);

        const auto steps = desktop::DesktopMcpService::activeStepsVar(&phrase, pattern, metrics);
        EXPECT_EQ(toOneLineText(steps), c.steps) << c.name;
        for (const auto& step : *steps.getArray())
            EXPECT_TRUE(step.isInt64()) << c.name;
    }

    // A null phrase pointer is accepted and gives an empty array, just like a phrase without
    // events.
    sequencer::Pattern pattern;
    EXPECT_EQ(toOneLineText(desktop::DesktopMcpService::activeStepsVar(nullptr, pattern,
                                                                        sequencer::patternMetrics(pattern))),
              "[]");
}

// Three pads cover the listing rule: 17 has an event, 18 only a probability, and 19 neither, so 19
// must be absent from the result.
TEST_F(McpSequencerResultsTest, APatternListsItsPhrasesWithEventsOrProbabilityAfterItsSummary)
{
    // Group B: global pads 16..31.
    const auto id = makePattern(1, 2, 4, 4, TimingDivision::Sixteenth);
    // The values all differ from one another, so two swapped fields in the result would show up.
    sequencer::PadEventDefaults defaults;
    defaults.velocity = 100;
    defaults.key = 62;
    defaults.panPercent = -20;
    defaults.nudgePercent = 5;
    defaults.sliceNumber = 3;
    const auto eventId = patterns().addEvent(id, 17, 48, defaults);
    ASSERT_NE(eventId, 0u);
    ASSERT_TRUE(patterns().setPadPhraseProbabilityPercent(id, 18, 30));
    // A phrase with neither events nor probability, as a loaded state may still hold one.
    sequencer::PadPhrase silent;
    silent.phraseId = 999;
    silent.globalPadIndex = 19;
    // The silent phrase goes straight into the stored pattern through the test access, bypassing
    // the engine's own editing calls.
    sequencer::SequencerPatternEngineTestAccess::pattern(patterns(), id).padPhrases.push_back(silent);

    const auto result = service().patternResult(static_cast<long long>(id));

    // The pattern's summary members come first, then ok and modelGeneration, then the metrics, and
    // the pads last.
    EXPECT_EQ(memberNames(result).joinIntoString(","),
              "patternId,name,groupIndex,bars,signature,timing,swingPercent,humanizePercent,probabilityPercent,"
              "eventCount,ok,modelGeneration,barTicks,patternTicks,stepCount,ticksPerStep,visiblePageCount,"
              "minimumBars,pads");
    EXPECT_TRUE(static_cast<bool>(result["ok"]));
    EXPECT_EQ(static_cast<int>(result["modelGeneration"]), static_cast<int>(host.session().getModelGeneration()));

    // No length was set in the defaults, yet 24 ticks are expected, which is one 1/16 step.
    const auto event = json::object({ { "eventId", static_cast<juce::int64>(eventId) },
                                      { "startTick", juce::int64 { 48 } },
                                      { "lengthTicks", juce::int64 { 24 } },
                                      { "velocity", 100 },
                                      { "key", 62 },
                                      { "panPercent", -20 },
                                      { "nudgePercent", 5 },
                                      { "sliceNumber", 3 } });
    // Group and pad numbers are reported from 1, while globalPadIndex counts from 0. Pad 17 is
    // therefore group 17 / 16 + 1 = 2 and pad 17 - 16 + 1 = 2. Its event at tick 48 lies on step
    // 48 / 24 = 2, and steps count from 0.
    const auto expectedPads = json::array(
        { json::object({ { "globalPadIndex", 17 },
                         { "groupIndex", 2 },
                         { "padIndex", 2 },
                         { "probabilityPercent", 0 },
                         { "activeSteps", json::array({ juce::int64 { 2 } }) },
                         { "events", json::array({ event }) } }),
          json::object({ { "globalPadIndex", 18 },
                         { "groupIndex", 2 },
                         { "padIndex", 3 },
                         { "probabilityPercent", 30 },
                         { "activeSteps", json::array({}) },
                         { "events", json::array({}) } }) });
    EXPECT_EQ(toOneLineText(result["pads"]), toOneLineText(expectedPads));
    // Checked separately because the text comparison cannot tell a 64-bit id from a 32-bit one.
    EXPECT_TRUE(result["pads"][0]["events"][0]["eventId"].isInt64());
}

// Places one pattern in a new sequence and compares the complete result, so an added, missing or
// reordered member fails the test.
TEST_F(McpSequencerResultsTest, ASequenceListsItsSlotsInStoredOrder)
{
    auto& sequences = host.audioEngine().sequencerSequenceEngine();
    // Group index 2 covers global pads 32 to 47, which is why the event below goes on pad 32.
    const auto patternId = makePattern(2, 1, 4, 4, TimingDivision::Sixteenth);
    ASSERT_NE(patterns().addEvent(patternId, 32, 0, {}), 0u);
    const auto number = sequences.createSequence("Verse");
    ASSERT_NE(number, 0);
    // Tick 384 is the start of the second 4/4 bar. The group is passed as 2, counted from 0, and
    // comes back as 3, counted from 1.
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns(), number, 2, patternId, 384));
    ASSERT_TRUE(sequences.setSequenceTempo(number, 97.5));

    const auto result = service().sequenceResult(number);

    // The bar count is taken from the engine instead of being written out, so this checks that the
    // service passes it on, not how the engine arrives at it.
    EXPECT_EQ(toOneLineText(result),
              toOneLineText(json::object(
                  { { "ok", true },
                    { "modelGeneration", static_cast<int>(host.session().getModelGeneration()) },
                    { "sequenceNumber", static_cast<int>(number) },
                    { "name", "Verse" },
                    { "bars", sequences.findSequence(number)->bars },
                    { "tempoBpm", 97.5 },
                    { "signatureNumerator", 4 },
                    { "signatureDenominator", 4 },
                    { "patternSlots", json::array({ json::object({ { "groupIndex", 3 },
                                                                   { "patternId", static_cast<juce::int64>(patternId) },
                                                                   { "startTick", juce::int64 { 384 } } }) }) } })));
}

TEST_F(McpSequencerResultsTest, UnknownPatternsAndSequencesAreRefusedWithTheirNumber)
{
    // Without an existing sequence 1 the 257 case would prove nothing, because a number cut down
    // to its low byte would be refused as well.
    ASSERT_TRUE(host.audioEngine().sequencerSequenceEngine().hasSequence(1));
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // The message must show the number as the caller gave it. Pattern ids are unsigned 64-bit in
    // the engine, so -3 converted too early would read 18446744073709551613.
    const Case cases[] = {
        { [&] { service().patternResult(42); }, "Unknown patternId: 42" },
        { [&] { service().patternResult(-3); }, "Unknown patternId: -3" },
        { [&] { service().sequenceResult(7); }, "Unknown sequenceNumber: 7" },
        // 257's low byte names sequence 1, which exists: still no such sequence.
        { [&] { service().sequenceResult(257); }, "Unknown sequenceNumber: 257" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.call), c.message);
}

// Reads the arrangement twice, first from an untouched song and then with one block in it, so the
// empty shape and the filled one are both fixed.
TEST_F(McpSequencerResultsTest, TheSongArrangementShowsEntriesBlocksClipsAndOneLayoutTwice)
{
    const auto empty = service().songArrangementResult(0, 0);
    EXPECT_EQ(memberNames(empty).joinIntoString(","),
              "ok,modelGeneration,firstCreatedBlockId,firstCreatedPadClipId,songRevision,sequenceSongLayout,"
              "songLayout,songEntries,timelineItems,sequenceBlocks,padClips");
    // Two zeros joined as text: the ids passed in come back as numbers even when nothing was
    // created.
    EXPECT_EQ(toOneLineText(empty["firstCreatedBlockId"]) + toOneLineText(empty["firstCreatedPadClipId"]), "00");
    EXPECT_TRUE(empty["firstCreatedBlockId"].isInt64() && empty["songRevision"].isInt64());
    for (const auto* member : { "songEntries", "sequenceBlocks", "padClips", "timelineItems" })
        EXPECT_EQ(toOneLineText(empty[member]), "[]") << member;
    // The lowest bit of the issue mask is expected to be set while the song is empty; other bits
    // are left open.
    EXPECT_NE(static_cast<juce::int64>(empty["songLayout"]["issueMask"]) & 1, 0);
    // The same layout appears under two member names, and the two must stay identical, here and
    // once the song has content.
    EXPECT_EQ(toOneLineText(empty["songLayout"]), toOneLineText(empty["sequenceSongLayout"]));

    // One block of sequence 1 (a one-bar pattern with one hit) at bar 3.
    auto& engine = host.audioEngine();
    const auto patternId = makePattern(0, 1, 4, 4, TimingDivision::Sixteenth);
    ASSERT_NE(patterns().addEvent(patternId, 0, 0, {}), 0u);
    // Sequence 1 is already present in a new host, so it only needs a pattern in its first group.
    ASSERT_TRUE(engine.sequencerSequenceEngine().assignPatternToGroup(patterns(), 1, 0, patternId));
    // Bars here are 384 ticks, so bar 3 starts at 2 x 384 = 768.
    const auto blockId = engine.getSequencerArrangement().createSequenceBlockFromSequence(
        patterns(), engine.sequencerSequenceEngine(), 1, 768);
    ASSERT_NE(blockId, 0u);
    // Taken from the stored block, so the expected entry follows the engine's own length. The
    // assertion above must come first, because the lookup is dereferenced without a null check.
    const juce::int64 length = engine.getSequencerArrangement().findSequenceBlock(blockId)->timelineLengthTicks;

    // Both ids are simply handed back. The 9 is the test's own number, not one the engine
    // returned.
    const auto result = service().songArrangementResult(blockId, 9);
    EXPECT_EQ(static_cast<juce::int64>(result["firstCreatedBlockId"]), static_cast<juce::int64>(blockId));
    EXPECT_EQ(static_cast<juce::int64>(result["firstCreatedPadClipId"]), 9);
    EXPECT_EQ(static_cast<juce::int64>(result["songRevision"]),
              static_cast<juce::int64>(engine.getSequencerSongRevision()));
    // The end tick is exclusive: start plus length, the first tick after the block.
    EXPECT_EQ(toOneLineText(result["songEntries"]),
              toOneLineText(json::array({ json::object({ { "index", 0 },
                                                         { "sequenceBlockId", static_cast<juce::int64>(blockId) },
                                                         { "sourceSequenceNumber", 1 },
                                                         { "sourcePatternId", static_cast<juce::int64>(patternId) },
                                                         { "timelineStartTick", juce::int64 { 768 } },
                                                         { "timelineLengthTicks", length },
                                                         { "timelineEndTickExclusive", 768 + length },
                                                         { "padClipCount", 1 },
                                                         { "containsLocalPadClip", true } }) })));
    EXPECT_EQ(result["sequenceBlocks"].size(), 1);
    EXPECT_EQ(result["padClips"].size(), 1);
    // The timeline holds the sequence block and its pad clip as separate items, 1 + 1 = 2.
    EXPECT_EQ(result["timelineItems"].size(), 2);
    EXPECT_EQ(toOneLineText(result["songLayout"]), toOneLineText(result["sequenceSongLayout"]));
}

} // namespace
} // namespace nolk::mcp::test
