// The song placement and timeline item tools on the controller's own project gesture: moves,
// deletes and erases by kind and id with their step names, the two names of each placing tool
// answering alike, and every refusal leaving the project, its generation and the undo history
// as they were.
#include "McpResultChecks.h"
#include "McpSequencerToolFixture.h"
#include "host/McpProjectScenario.h"
#include "domain/AudioTrackModel.h"
#include "domain/PlaybackTarget.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpTimelineItemHandlers.h"
#include "sequencer/AudioClip.h"
#include "sequencer/AudioLane.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::mcp::test
{
namespace
{
using json::object;
using Names = std::vector<juce::String>;
using MakeTimelineTool = ToolHandler (*)(desktop::DesktopMcpService&);

// A sequence block at 0 (its pad clips inside), a detached pad clip at 3072, two audio tracks
// with a clip on the first at 384, and MIDI clip 7 at 768 on an instrument track.
struct Bench : McpSequencerToolFixture
{
    // ASSERT macros leave the enclosing function with a return that a constructor does not permit,
    // so the setup reports through EXPECT and carries on after a failure. The table test therefore
    // asks HasFailure once its bench is built, before it relies on an id.
    Bench()
    {
        auto& sequences = engine().sequencerSequenceEngine();
        pattern = makePattern(0, 1);
        // The event goes in before anything is placed, because both the sequence block and the
        // detached clip are made from this pattern, and blockClip is read from the pad clips the
        // block gets.
        EXPECT_NE(patterns().addEvent(pattern, 0, 0, {}), 0u);
        // Sequence number 1 is what the assignment and the block below use, so it is made here
        // when the engine does not hold it yet, and the number it receives is checked.
        if (! sequences.hasSequence(1))
        {
            EXPECT_EQ(sequences.createSequence({}), 1);
        }
        EXPECT_TRUE(sequences.assignPatternToGroup(patterns(), 1, 0, pattern));
        block = arrangement().createSequenceBlockFromSequence(patterns(), sequences, 1, 0);
        // When the block or its pad clips are missing, blockClip keeps its 0 and the last check of
        // the constructor reports it, instead of front() being read from an empty list.
        if (const auto* placed = arrangement().findSequenceBlock(block); placed != nullptr && ! placed->padClipIds.empty())
            blockClip = placed->padClipIds.front();
        padClip = arrangement().createDetachedPatternClips(patterns(), pattern, 3072);

        // The session creates tracks through this adapter over the bench's engine, so the
        // project's tracks and the arrangement's lanes come from the same calls.
        runtime::EngineSessionSequencer sequencer(engine());
        std::uint64_t track = 0;
        std::uint64_t secondTrack = 0;
        std::uint64_t instrumentTrack = 0;
        EXPECT_TRUE(session().createAudioTrackForSongTimeline(sequencer, track, domain::AudioTrackChannelMode::mono));
        EXPECT_TRUE(
            session().createAudioTrackForSongTimeline(sequencer, secondTrack, domain::AudioTrackChannelMode::mono));
        EXPECT_TRUE(session().createInstrumentTrackForSongTimeline(sequencer, instrumentTrack));
        EXPECT_TRUE(arrangement().registerAudioAssetMetadata(mcpLoopAsset()));
        EXPECT_EQ(arrangement().getAudioLaneCount(), 2);
        // The count of 2 shows that each audio track brought one lane and the instrument track
        // none, so lane index 0 is the home of the audio clip and index 1 is the destination of
        // the move between lanes.
        firstLane = arrangement().getAudioLaneAt(0)->audioLaneId;
        secondLane = arrangement().getAudioLaneAt(1)->audioLaneId;
        audioClip = arrangement().createAudioClip(firstLane, 1, 384, 768, 0, 96000);
        // Ids count up from 1: the seventh clip made is clip 7, the only one kept.
        for (int attempt = 0; attempt < 7; ++attempt)
        {
            // Each clip is deleted before the next is made at the same tick, so two of them never
            // lie on top of each other. The deleted ids 1 to 6 are not handed out again, which
            // also makes id 6 usable as a MIDI clip that is not there.
            const auto made = arrangement().createMidiClip(instrumentTrack, 768, 384);
            EXPECT_NE(made, 0u);
            if (made != 0 && made < 7)
            {
                EXPECT_TRUE(arrangement().deleteMidiClip(made));
            }
        }
        // The clips and the block were made directly on the arrangement, without the session
        // taking part. It is told here, before a test takes its snapshot, so that the setup's own
        // changes do not count as a change made by the tool.
        session().markSequencerStateDirty(sequencer, false);
        EXPECT_TRUE(block != 0 && blockClip != 0 && padClip != 0 && audioClip != 0);
    }

    sequencer::SequencerArrangementEngine& arrangement() { return engine().getSequencerArrangement(); }

    // Builds the arguments shared by the move, delete and erase tools. The kind is passed on
    // exactly as given, so a row can send blanks, capitals or an unknown word, and the extra
    // properties are set after the two common ones.
    juce::var item(const char* kind, std::uint64_t id,
                   std::initializer_list<std::pair<juce::Identifier, juce::var>> more = {}) const
    {
        // juce::var has no unsigned 64-bit form, so ids go in as int64. That also lets 2147483648
        // arrive as a whole number and be refused for its range.
        auto arguments = object({ { "kind", kind }, { "itemId", static_cast<juce::int64>(id) } });
        for (const auto& [name, value] : more)
            arguments.getDynamicObject()->setProperty(name, value);
        return arguments;
    }

    std::uint64_t pattern = 0;
    std::uint64_t block = 0;
    std::uint64_t blockClip = 0;
    std::uint64_t padClip = 0;
    std::uint64_t audioClip = 0;
    std::uint64_t firstLane = 0;
    std::uint64_t secondLane = 0;
    static constexpr std::uint64_t midiClip = 7;
};

class McpTimelineItemHandlersTest : public ::testing::Test
{
};

// Each row gets a bench of its own, calls one handler and then takes one of two paths: a refusal
// is compared with the state before the call, an accepted call with the step it recorded. Rows do
// not depend on each other's order.
TEST_F(McpTimelineItemHandlersTest, EachCallIsOneProjectStepOrChangesNothing)
{
    struct Case
    {
        const char* label;
        MakeTimelineTool tool;
        // A function rather than a ready value, because the ids are known only after the row's own
        // bench has been built.
        std::function<juce::var(Bench&)> arguments;
        std::string error; // empty: accepted
        // An accepted row must fill both this and stepName, since calling an empty std::function
        // throws. Refused rows leave them empty, and the loop moves on before reaching them.
        std::function<void(Bench&)> check;
        std::function<juce::String(Bench&)> stepName;
    };
    // Builds a step name from an id that is read when the row runs, not when the table is written.
    // For a block with id 1, the prefix "Move SEQUENCE BLOCK " and the suffix " to tick 0" give
    // "Move SEQUENCE BLOCK 1 to tick 0".
    const auto named = [](const char* prefix, std::uint64_t Bench::*id, const char* suffix = "") {
        return [prefix, id, suffix](Bench& b) { return juce::String(prefix) + juce::String(b.*id) + suffix; };
    };

    // The first two rows differ on purpose: a MIDI clip sent to the tick it already holds is
    // refused as unchanged, while a block sent to its own tick is accepted and records a step.
    const std::vector<Case> cases {
        { "a MIDI clip moved to its own tick", handlers::moveTimelineItem,
          [](Bench& b) { return b.item("midi_clip", Bench::midiClip, { { "timelineStartTick", 768 } }); },
          "Timeline item move was rejected or unchanged", {}, {} },
        { "a block moved to its own tick", handlers::moveTimelineItem,
          [](Bench& b) { return b.item("sequence_block", b.block, { { "timelineStartTick", 0 } }); }, "",
          [](Bench& b) { EXPECT_EQ(b.arrangement().findSequenceBlock(b.block)->timelineStartTick, 0); },
          named("Move SEQUENCE BLOCK ", &Bench::block, " to tick 0") },
        { "a kind in blanks and capitals", handlers::moveTimelineItem,
          [](Bench& b) { return b.item(" MIDI_CLIP ", Bench::midiClip, { { "timelineStartTick", 384 } }); }, "",
          [](Bench& b) { EXPECT_EQ(b.arrangement().findMidiClip(Bench::midiClip)->timelineStartTick, 384); },
          [](Bench&) { return juce::String("Move MIDI CLIP 7 to tick 384"); } },
        { "a pad clip ignores the destination lane", handlers::moveTimelineItem,
          [](Bench& b) {
              // Lane 0 is outside the range the argument allows, yet the call succeeds, which
              // shows that the lane is not checked for a pad clip. The next row sends the same 0
              // for an audio clip and is refused.
              return b.item("pad_clip", b.padClip, { { "timelineStartTick", 3456 }, { "destinationAudioLaneId", 0 } });
          },
          "", [](Bench& b) { EXPECT_EQ(b.arrangement().findPadClip(b.padClip)->timelineStartTick, 3456); },
          named("Move PAD CLIP ", &Bench::padClip, " to tick 3456") },
        { "an audio clip's destination lane 0", handlers::moveTimelineItem,
          [](Bench& b) {
              return b.item("audio_clip", b.audioClip, { { "timelineStartTick", 0 }, { "destinationAudioLaneId", 0 } });
          },
          "destinationAudioLaneId must be between 1 and 2147483647", {}, {} },
        { "an audio clip to another lane", handlers::moveTimelineItem,
          [](Bench& b) {
              // Tick and lane change in one call, from 384 on the first lane to 96 on the second.
              // Both belong to a single step, whose name mentions the tick alone.
              return b.item("audio_clip", b.audioClip,
                            { { "timelineStartTick", 96 },
                              { "destinationAudioLaneId", static_cast<juce::int64>(b.secondLane) } });
          },
          "",
          [](Bench& b) {
              const auto* clip = b.arrangement().findAudioClip(b.audioClip);
              EXPECT_EQ(clip->audioLaneId, b.secondLane);
              EXPECT_EQ(clip->timelineStartTick, 96);
          },
          named("Move AUDIO CLIP ", &Bench::audioClip, " to tick 96") },
        { "a lane that is not there", handlers::moveTimelineItem,
          [](Bench& b) {
              // 999 passes the range check, so this row reaches the lookup and gets its message
              // instead of the range message.
              return b.item("audio_clip", b.audioClip, { { "timelineStartTick", 0 }, { "destinationAudioLaneId", 999 } });
          },
          "Unknown destinationAudioLaneId", {}, {} },
        { "a pad clip that is not there", handlers::moveTimelineItem,
          [](Bench& b) { return b.item("pad_clip", 999, { { "timelineStartTick", 0 } }); }, "Unknown padClipId", {},
          {} },
        { "a kind that is not one", handlers::deleteTimelineItem, [](Bench& b) { return b.item("clip", b.padClip); },
          "kind must be one of: sequence_block, pad_clip, audio_clip, midi_clip", {}, {} },
        { "an item id past 32 bits", handlers::eraseTimelineItem,
          [](Bench& b) { return b.item("midi_clip", 2147483648ull); }, "itemId must be between 1 and 2147483647", {},
          {} },
        { "a tick past 32 bits", handlers::moveTimelineItem,
          [](Bench& b) {
              // 2147483648 is one more than the largest 32-bit signed value. The int64 braces keep
              // it whole in the var, so the range check sees the real number and not a wrapped
              // one.
              return b.item("sequence_block", b.block, { { "timelineStartTick", juce::int64 { 2147483648 } } });
          },
          "timelineStartTick must be between 0 and 2147483647", {}, {} },
        { "a pad clip of a block deleted", handlers::deleteTimelineItem,
          [](Bench& b) { return b.item("pad_clip", b.blockClip); },
          "",
          [](Bench& b) {
              // The block outlives its only pad clip: deleting the clip empties the block's list
              // but leaves the block in place. A failing ASSERT here leaves just this lambda,
              // which is enough to avoid the null dereference below it.
              const auto* block = b.arrangement().findSequenceBlock(b.block);
              ASSERT_NE(block, nullptr);
              EXPECT_TRUE(block->padClipIds.empty());
          },
          named("Delete PAD CLIP ", &Bench::blockClip) },
        { "an audio clip erased", handlers::eraseTimelineItem, [](Bench& b) { return b.item("audio_clip", b.audioClip); },
          "", [](Bench& b) { EXPECT_EQ(b.arrangement().findAudioClip(b.audioClip), nullptr); },
          named("Erase AUDIO CLIP ", &Bench::audioClip) },
        { "a MIDI clip that is not there", handlers::eraseTimelineItem, [](Bench& b) { return b.item("midi_clip", 6); },
          "Unknown midiClipId", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Bench bench;
        // HasFailure looks at the whole test so far, so a broken bench ends the run, and so does a
        // failed expectation in an earlier row once the next bench is built.
        if (::testing::Test::HasFailure())
            return;
        // Drops whatever the setup recorded, so that the list compared below holds the gestures of
        // the tool call alone.
        bench.hooks->calls.clear();
        const auto before = bench.snapshot();
        const auto storedBefore = bench.session().getProject().sequencerStateJson();

        juce::var answer;
        // The handler is made for this bench's service and called at once. messageOf turns a
        // refusal into its text and gives "no error" otherwise, while the answer leaves the lambda
        // by reference.
        const auto error = messageOf([&] { answer = c.tool(bench.host.service())(c.arguments(bench)); });
        if (! c.error.empty())
        {
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(bench.unchangedSince(before));
            EXPECT_EQ(bench.session().getProject().sequencerStateJson(), storedBefore);
            // A refusal of the arrangement drops the step it opened without restoring anything.
            if (! bench.hooks->calls.empty())
            {
                EXPECT_EQ(bench.hooks->calls.back(), "cancelProject");
            }
            continue;
        }
        // Fatal, because after an unexpected refusal the row's check would look for a change that
        // was not made.
        ASSERT_EQ(error, "no error");
        c.check(bench);
        const auto stepName = c.stepName(bench);
        // The whole list is compared, so a second step, a cancelled one or a missing finish fails
        // the row.
        EXPECT_EQ(bench.hooks->calls,
                  (std::vector<std::string> { "beginProject " + stepName.toStdString(), "finishProject" }));
        EXPECT_EQ(bench.hooks->undoNames(), (Names { stepName }));
        // The project's stored text has to match what the engine would save now, otherwise saving
        // the project would lose the edit.
        EXPECT_EQ(bench.session().getProject().sequencerStateJson(), bench.engine().saveSequencerStateJson());
        // The answer carries the generation after the change, so an agent can use it for its next
        // call without asking again.
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), static_cast<int>(bench.session().getModelGeneration()));
        EXPECT_TRUE(answer.hasProperty("padClips"));
    }
}

TEST_F(McpTimelineItemHandlersTest, AMoveWhileAPatternPlaysLeavesTheTargetAndTheSongSnapshotAlone)
{
    Bench bench;
    ASSERT_TRUE(bench.engine().setSequencerPlaybackPatternId(bench.pattern));
    ASSERT_TRUE(bench.session().setActivePlaybackTarget(domain::PlaybackTarget::pattern()));

    // The edit must reach the arrangement without pulling playback over to the song: the clip goes
    // from 3072 to 3840 while the engine's source stays the pattern.
    handlers::moveTimelineItem(bench.host.service())(
        bench.item("pad_clip", bench.padClip, { { "timelineStartTick", 3840 } }));
    EXPECT_EQ(bench.arrangement().findPadClip(bench.padClip)->timelineStartTick, 3840);
    EXPECT_TRUE(bench.session().getActivePlaybackTarget().isPattern());
    EXPECT_EQ(bench.engine().getSequencerPlaybackSourceKind(), audio::SequencerPlaybackSourceKind::pattern);

    // With the song as the target the engine is handed the new layout.
    ASSERT_TRUE(bench.session().setActivePlaybackTarget(domain::PlaybackTarget::song()));
    handlers::moveTimelineItem(bench.host.service())(
        bench.item("pad_clip", bench.padClip, { { "timelineStartTick", 4224 } }));
    EXPECT_EQ(bench.engine().getSequencerPlaybackSourceKind(), audio::SequencerPlaybackSourceKind::song);
}

TEST_F(McpTimelineItemHandlersTest, BothNamesOfEachPlacingToolAnswerAlike)
{
    struct Pair
    {
        const char* older;
        const char* newer;
        // Chooses the argument set in the loop below: a sequence number for the sequence tools, a
        // pattern id with an explicit start tick for the pattern tools.
        bool sequence;
        const char* stepName;
    };
    const std::vector<Pair> pairs {
        { "nolk_song_add_pattern_block", "nolk_timeline_create_pattern_clips", false, "Add PATTERN clips to timeline" },
        { "nolk_song_add_sequence_block", "nolk_timeline_create_sequence_block", true,
          "Add SEQUENCE block to timeline" },
    };
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair.older);
        std::vector<std::string> answers;
        for (const auto* name : { pair.older, pair.newer })
        {
            // A new bench for each name gives both calls the same starting ids and generation. On
            // a shared bench the second call would find the first one's clips in place, and the
            // answers could not be compared as text.
            Bench bench;
            const auto arguments = pair.sequence ? object({ { "sequenceNumber", 1 }, { "repeatCount", 2 } })
                                                 : object({ { "patternId", static_cast<juce::int64>(bench.pattern) },
                                                            { "repeatCount", 2 }, { "timelineStartTick", 7680 } });
            answers.push_back(json::toOneLineText(bench.tool(name)(arguments)).toStdString());
            EXPECT_EQ(bench.hooks->undoNames(), (Names { pair.stepName }));
        }
        EXPECT_EQ(answers[0], answers[1]);
    }
}

} // namespace
} // namespace nolk::mcp::test
