// Patterns and sequences placed on the song timeline from tool arguments, through the
// controller's own project-snapshot gesture: where they land, how repeats line up, which
// refusals come before the gesture and change nothing, and how a failure after it puts the
// project back.
#include "McpControllerUndoHooks.h"
#include "host/HeadlessMcpHost.h"
#include "audio/engine/PadAuditionEngine.h"
#include "mcp/McpJson.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using json::object;

// Runs a table of tool calls against the desktop service, one fresh SongBench per row, and
// compares the hook calls, the arrangement, the saved sequencer state and the undo names with what
// the row expects. The bench joins a headless host to the controller's undo hooks, whose call log
// tells a refusal made before the gesture from an edit that opened and finished one. Two further
// tests build their own hosts: one has no hook to open the gesture, the other checks that a
// refresh moves playback from another target to the song.
constexpr const char* patternStep = "Add PATTERN clips to timeline";
constexpr const char* sequenceStep = "Add SEQUENCE block to timeline";
constexpr const char* restore = "cancelProjectUndoGestureAndRestore";
constexpr std::int64_t lastTimelineTick = sequencer::SequencerArrangementEngine::maximumTimelineTick;

// A fresh project whose hooks are the controller's gesture: a 2-bar 4/4 pattern of group A
// with one hit, and sequence 1 playing it over 4 bars (1536 ticks).
struct SongBench
{
    SongBench()
    {
        // The hooks need the host's session and sequencer, so they can be made only here, once the
        // host member is built.
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
        auto& patterns = engine().sequencerPatternEngine();
        patternId = patterns.createPattern(0, "Beat");
        // One hit on one pad makes one pad clip per placement, so the rows can count repeats by
        // counting clips.
        EXPECT_NE(patterns.addEvent(patternId, 0, 0, {}), 0u);
        auto& sequences = engine().sequencerSequenceEngine();
        EXPECT_TRUE(sequences.assignPatternToGroup(patterns, 1, 0, patternId));
        EXPECT_TRUE(sequences.setSequenceBars(patterns, 1, 4));
        // Four bars of 384 ticks. The sequence rows build their expected starts and lengths on
        // this number, so a changed default signature shows up here first.
        EXPECT_EQ(sequences.getSequenceLengthTicks(patterns, 1), 1536);
    }

    audio::PadAuditionEngine& engine() { return host.audioEngine(); }
    sequencer::SequencerArrangementEngine& arrangement() { return engine().getSequencerArrangement(); }

    // Pad clips (or sequence blocks) as start:length in the arrangement's order.
    std::vector<std::string> items(bool blocks)
    {
        // Equal text means equal order as well as equal positions, because the strings are
        // compared as a list and not sorted.
        std::vector<std::string> result;
        const int count = blocks ? arrangement().getSequenceBlockCount() : arrangement().getPadClipCount();
        for (int index = 0; index < count; ++index)
        {
            const auto start = blocks ? arrangement().getSequenceBlockAt(index)->timelineStartTick
                                      : arrangement().getPadClipAt(index)->timelineStartTick;
            const auto length = blocks ? arrangement().getSequenceBlockAt(index)->timelineLengthTicks
                                       : arrangement().getPadClipAt(index)->timelineLengthTicks;
            result.push_back(std::to_string(start) + ":" + std::to_string(length));
        }
        return result;
    }

    // Declared before the host on purpose: the installer is handed this very pointer, which must
    // already exist (still null) while the host is being built. Members are destroyed in reverse,
    // so the host also goes away before the hooks it calls.
    std::unique_ptr<McpControllerUndoHooks> hooks;
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
    std::uint64_t patternId { 0 };
};

class McpSongBlocksTest : public ::testing::Test
{
protected:
    // Initialised with the fixture, so JUCE's message manager exists, and belongs to the test
    // thread, before a test body builds a host.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
};

// Each row is refused or succeeds. A refusal must leave items, saved state, undo names and
// generation as they were; a success must match the listed items, name the first one it made and
// leave a single undo step.
TEST_F(McpSongBlocksTest, ArgumentsDecideWhereItemsLandOrWhyNothingChanges)
{
    using Arguments = std::function<juce::var(SongBench&)>;
    // Yields a function instead of finished arguments, because the pattern's id is known only once
    // the row's bench has been built.
    const auto pattern = [](std::initializer_list<std::pair<juce::Identifier, juce::var>> more) -> Arguments {
        // The pairs are copied because an initializer_list does not keep its elements alive: they
        // are gone by the time the returned function runs.
        std::vector<std::pair<juce::Identifier, juce::var>> members(more);
        return [members](SongBench& bench) {
            auto arguments = object({ { "patternId", static_cast<juce::int64>(bench.patternId) } });
            for (const auto& [name, value] : members)
                arguments.getDynamicObject()->setProperty(name, value);
            return arguments;
        };
    };
    // Sequences are addressed by a fixed number, so these arguments need nothing from the bench
    // and can be built straight away.
    const auto sequence = [](std::initializer_list<std::pair<juce::Identifier, juce::var>> members) -> Arguments {
        auto arguments = object(members);
        return [arguments](SongBench&) { return arguments; };
    };
    // Wrong in two ways at once: the pattern is unknown and the generation is one behind. The
    // error that comes back shows which check runs first.
    const auto stale = [](SongBench& bench) {
        return object({ { "patternId", 999 },
                        { "expectedGeneration", static_cast<int>(bench.host.session().getModelGeneration()) - 1 } });
    };

    struct Case
    {
        const char* name;
        bool sequenceTool;
        Arguments arguments;
        // Left empty where the default bench is enough. It runs before the "before" snapshots are
        // taken, so what it adds counts as existing content.
        std::function<void(SongBench&)> prepare;
        std::string error;                 // empty: success
        std::vector<std::string> items;    // start:length of every clip (or block) afterwards
        std::string firstCreated;          // start:length of the item the result names first
        std::vector<std::string> calls;    // hook calls in order
    };
    // Occupies 2304 to 3072, so an append must start at 3072. ASSERT macros return from the
    // function they stand in, hence the void lambda; a failure here leaves the lambda but does not
    // stop the row.
    const auto placeClipEndingAt3072 = [](SongBench& bench) {
        ASSERT_NE(bench.engine().createSequencerPatternClips(bench.patternId, 2304, 768), 0u);
    };
    // A 3/4 bar is 288 ticks instead of 384, so the 2-bar pattern takes 576 ticks and three
    // repeats start at 0, 576 and 1152.
    const auto songInThreeFour = [](SongBench& bench) { ASSERT_TRUE(bench.engine().setSequencerSignature(3, 4)); };
    const auto insertIndexMessage = [](const char* kind) {
        return std::string("insertIndex is a sequence-chain SONG operation; desktop ") + kind
               + " drops use timelineStartTick or append to arrangement end";
    };

    // In a refusal row the error is only the beginning of the message, which lets the stale row
    // leave out the generation number. The items and firstCreated columns are not read there,
    // since the state before the call is the expectation.
    const std::vector<Case> cases {
        { "appended to an empty song", false, pattern({}), {}, "", { "0:768" }, "0:768", { patternStep, "finish" } },
        { "appended after the last item", false, pattern({}), placeClipEndingAt3072, "", { "2304:768", "3072:768" },
          "3072:768", { patternStep, "finish" } },
        { "repeats in bars of the song's signature", false,
          pattern({ { "repeatCount", 3 }, { "timelineStartTick", 0 } }), songInThreeFour, "",
          { "0:576", "576:576", "1152:576" }, "0:576", { patternStep, "finish" } },
        { "no repeat", false, pattern({ { "repeatCount", 0 } }), {}, "repeatCount must be between 1 and 64", {}, "",
          {} },
        { "sequence number out of range", true, sequence({ { "sequenceNumber", 100 } }), {},
          "sequenceNumber must be between 1 and 99", {}, "", {} },
        { "insertIndex before the pattern lookup", false,
          [](SongBench&) { return object({ { "patternId", 999 }, { "insertIndex", 0 } }); }, {},
          insertIndexMessage("pattern"), {}, "", {} },
        { "insertIndex before the sequence lookup", true,
          sequence({ { "sequenceNumber", 50 }, { "insertIndex", 0 } }), {}, insertIndexMessage("sequence"), {}, "",
          {} },
        { "a stale generation before the pattern lookup", false, stale, {},
          "Stale expectedGeneration: the project is now at generation", {}, "", {} },
        { "unknown pattern", false, [](SongBench&) { return object({ { "patternId", 999 } }); }, {},
          "Unknown patternId", {}, "", {} },
        { "unknown sequence", true, sequence({ { "sequenceNumber", 50 } }), {}, "Unknown sequenceNumber", {}, "", {} },
        // Read with the other arguments: no gesture opens, so the generation stays too.
        { "a negative start is refused before the gesture", false, pattern({ { "timelineStartTick", -1 } }), {},
          "timelineStartTick must be between 0 and 2147483647", {}, "", {} },
        { "repeated sequence blocks end to end", true,
          sequence({ { "sequenceNumber", 1 }, { "repeatCount", 3 }, { "timelineStartTick", 0 } }), {}, "",
          { "0:1536", "1536:1536", "3072:1536" }, "0:1536", { sequenceStep, "finish" } },
        // A start past 32 bits never reaches the arrangement, whose own limit lies far beyond.
        { "a sequence start past 32 bits", true,
          sequence({ { "sequenceNumber", 1 }, { "repeatCount", 2 },
                     { "timelineStartTick", static_cast<juce::int64>(lastTimelineTick - 1536) } }),
          {}, "timelineStartTick must be between 0 and 2147483647", {}, "", {} },
        { "a pattern start past 32 bits", false,
          pattern({ { "repeatCount", 2 }, { "timelineStartTick", juce::int64 { 2147483648 } } }),
          {}, "timelineStartTick must be between 0 and 2147483647", {}, "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SongBench bench;
        // An empty std::function tests false; calling it would throw std::bad_function_call.
        if (c.prepare)
            c.prepare(bench);
        runtime::EngineSessionSequencer sequencer(bench.engine());
        // Taken after prepare and before the call, so a refusal is measured against the prepared
        // song and not against an empty one.
        const auto stateBefore = sequencer.saveSequencerStateJson();
        const auto generationBefore = bench.host.session().getModelGeneration();
        const auto itemsBefore = bench.items(c.sequenceTool);
        auto& service = bench.host.service();

        juce::var result;
        std::string error;
        try
        {
            // Built only now, after the generation was noted, so the stale row counts back from
            // the generation the service will see.
            const auto arguments = c.arguments(bench);
            result = c.sequenceTool ? service.addSongSequenceBlockFromArgs(arguments)
                                    : service.addSongPatternBlockFromArgs(arguments);
        }
        catch (const ToolError& refusal)
        {
            error = refusal.what();
        }

        std::vector<std::string> expectedCalls;
        // Rows name the step alone, while the hooks log the opening call with a prefix: {
        // patternStep, "finish" } becomes "begin Add PATTERN clips to timeline", "finish".
        for (const auto& call : c.calls)
            expectedCalls.push_back(call == patternStep || call == sequenceStep ? "begin " + call : call);
        EXPECT_EQ(bench.hooks->calls, expectedCalls);
        // Holds for both outcomes: a gesture left open would stand in the way of the next edit.
        EXPECT_FALSE(bench.hooks->gesture.isProjectGestureOpen());

        if (! c.error.empty())
        {
            // Compares only as many characters as the row gives. If nothing was thrown, error is
            // empty and the comparison fails, so a missing refusal does not slip through.
            EXPECT_EQ(error.substr(0, c.error.size()), c.error);
            EXPECT_EQ(bench.items(c.sequenceTool), itemsBefore);
            EXPECT_EQ(sequencer.saveSequencerStateJson(), stateBefore);
            EXPECT_TRUE(bench.hooks->undoService.visibleUndoNames().empty());
            // The generation is compared only where no hook call is expected, that is, where the
            // refusal came before a gesture.
            if (c.calls.empty())
            {
                EXPECT_EQ(bench.host.session().getModelGeneration(), generationBefore);
            }
            continue;
        }

        // Fatal for the whole test, not just this row: the checks below read a result that exists
        // only after a success.
        ASSERT_EQ(error, "");
        EXPECT_EQ(bench.items(c.sequenceTool), c.items);
        // A juce::var holds signed 64-bit integers but no unsigned ones, so the id is read as
        // int64 and then cast back to the arrangement's type.
        const auto firstId = static_cast<std::uint64_t>(static_cast<juce::int64>(
            result[c.sequenceTool ? "firstCreatedBlockId" : "firstCreatedPadClipId"]));
        // The key for the other kind of item must read 0, so a caller can tell from the result
        // which kind was placed.
        EXPECT_EQ(static_cast<juce::int64>(result[c.sequenceTool ? "firstCreatedPadClipId" : "firstCreatedBlockId"]),
                  0);
        // Stays empty when the arrangement has no item with the returned id, which then fails
        // against firstCreated.
        std::string named;
        if (c.sequenceTool)
        {
            if (const auto* block = bench.arrangement().findSequenceBlock(firstId))
                named = std::to_string(block->timelineStartTick) + ":" + std::to_string(block->timelineLengthTicks);
        }
        else if (const auto* clip = bench.arrangement().findPadClip(firstId))
        {
            named = std::to_string(clip->timelineStartTick) + ":" + std::to_string(clip->timelineLengthTicks);
        }
        EXPECT_EQ(named, c.firstCreated);

        // Stored in the project, playing the song, and one step in the history.
        EXPECT_EQ(bench.host.session().getProject().sequencerStateJson(), sequencer.saveSequencerStateJson());
        EXPECT_TRUE(bench.host.session().getActivePlaybackTarget().isSong());
        EXPECT_EQ(bench.engine().getSequencerPlaybackSourceKind(), audio::SequencerPlaybackSourceKind::song);
        EXPECT_EQ(static_cast<int>(result["modelGeneration"]),
                  static_cast<int>(bench.host.session().getModelGeneration()));
        // The result lists the pad clips of the whole arrangement, not just the new ones: in the
        // row that appends after an existing clip both counts are 2.
        EXPECT_EQ(result["padClips"].size(), bench.arrangement().getPadClipCount());
        // Three repeats still leave one name, so a single undo takes them all back. What prepare
        // placed directly on the engine adds no name.
        EXPECT_EQ(bench.hooks->undoService.visibleUndoNames(),
                  (std::vector<juce::String> { c.sequenceTool ? sequenceStep : patternStep }));
    }
}

// Both calls carry arguments that would otherwise succeed, so the missing hook is the only ground
// for refusal. With no gesture opened there is nothing to finish or restore, and neither closing
// hook may run.
TEST_F(McpSongBlocksTest, WithoutAGestureHookTheEditIsRefusedAndNoClosingHookIsCalled)
{
    // Declared before the host because the callbacks keep a reference to it and must not outlive
    // it.
    std::vector<std::string> calls;
    HeadlessMcpHost host({}, [&calls](desktop::DesktopMcpService::Callbacks& callbacks) {
        callbacks.beginProjectUndoGesture = nullptr;
        callbacks.finishProjectUndoGesture = [&calls] { calls.push_back("finish"); };
        callbacks.cancelProjectUndoGestureAndRestore = [&calls] { calls.push_back(restore); };
    });
    auto& patterns = host.audioEngine().sequencerPatternEngine();
    const auto patternId = patterns.createPattern(0, "Beat");
    ASSERT_NE(patterns.addEvent(patternId, 0, 0, {}), 0u);
    auto& sequences = host.audioEngine().sequencerSequenceEngine();
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 1, 0, patternId));

    // Without a gesture the edit could not be one undo step of its own.
    for (const auto& call : { std::function<void()>([&] {
                                  host.service().addSongPatternBlockFromArgs(
                                      object({ { "patternId", static_cast<juce::int64>(patternId) } }));
                              }),
                              std::function<void()>([&] {
                                  host.service().addSongSequenceBlockFromArgs(object({ { "sequenceNumber", 1 } }));
                              }) })
    {
        try
        {
            call();
            // Reached only if the call did not throw. It records a failure without leaving the
            // loop, so the second tool is still tried.
            ADD_FAILURE() << "the edit ran without a gesture";
        }
        catch (const ToolError& error)
        {
            EXPECT_STREQ(error.what(), "Could not start undo gesture; another edit may be active");
        }
    }
    EXPECT_EQ(host.audioEngine().getSequencerArrangement().getSequenceBlockCount(), 0);
    EXPECT_EQ(host.audioEngine().getSequencerArrangement().getPadClipCount(), 0);
    EXPECT_TRUE(calls.empty());
}

// The song is empty here, so the switch depends on the refresh alone and not on any item being
// placed.
TEST_F(McpSongBlocksTest, RefreshingAfterATimelineEditPlaysTheSong)
{
    HeadlessMcpHost host;
    // Without this starting point the later check could pass on a target that had been the song
    // from the beginning.
    ASSERT_FALSE(host.session().getActivePlaybackTarget().isSong());
    host.service().refreshSongPlaybackAfterMcpTimelineEdit();
    EXPECT_TRUE(host.session().getActivePlaybackTarget().isSong());
    // The session's target and the engine's source are separate states; the refresh has to move
    // both.
    EXPECT_EQ(host.audioEngine().getSequencerPlaybackSourceKind(), audio::SequencerPlaybackSourceKind::song);
}

} // namespace
} // namespace nolk::mcp::test
