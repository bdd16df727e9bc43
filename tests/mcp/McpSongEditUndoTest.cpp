// Sequence and song timeline edits by the tools on a song of many items, undone and redone one by
// one on the controller's own undo history: each undo gives back the sequencer state exactly as
// it was before its edit, each redo the state after it, the project keeps the engine's text (its
// stored text, written from kept pieces, equal to a whole rewrite) throughout, and an edit made
// after some undos changes none of the states the remaining steps keep.
#include "McpSequencerToolFixture.h"
#include "mcp/McpJson.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/mcp/host/McpProjectScenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using json::object;

TEST(McpSongEditUndoTest, EachUndoAndRedoGivesBackTheStateOfItsEditAlsoAfterANewEdit)
{
    McpSequencerToolFixture f;
    auto& arrangement = f.engine().getSequencerArrangement();
    auto& sequences = f.engine().sequencerSequenceEngine();
    const auto pattern = f.makePattern(0, 1);
    const auto fill = f.makePattern(1, 1, "FILL");
    sequencer::PadEventDefaults defaults;
    defaults.lengthTicks = 24;
    for (const int pad : { 0, 3 })
        f.patterns().addEvent(pattern, pad, 96 * pad, defaults);
    f.patterns().addEvent(fill, 16, 0, defaults);

    runtime::EngineSessionSequencer sequencer(f.engine());
    std::uint64_t audioTrack = 0;
    std::uint64_t instrumentTrack = 0;
    ASSERT_TRUE(f.session().createAudioTrackForSongTimeline(sequencer, audioTrack, domain::AudioTrackChannelMode::stereo));
    ASSERT_TRUE(f.session().createInstrumentTrackForSongTimeline(sequencer, instrumentTrack));
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata(mcpLoopAsset()));
    const auto lane = arrangement.getAudioLaneAt(0)->audioLaneId;
    // 150 blocks, audio clips and MIDI clips: many runs of each list.
    for (int index = 0; index < 150; ++index)
    {
        const std::int64_t start = index * 384;
        ASSERT_NE(arrangement.createSequenceBlockFromPattern(f.patterns(), pattern, start), 0u);
        ASSERT_NE(arrangement.createAudioClip(lane, 1, start, 384, 0, 48000), 0u);
        ASSERT_NE(arrangement.createMidiClip(instrumentTrack, start, 384), 0u);
    }
    const auto number = sequences.getSequenceNumberAt(0);
    ASSERT_TRUE(sequences.setSequenceBars(f.patterns(), number, 8));
    ASSERT_TRUE(sequences.addPatternClipToGroup(f.patterns(), number, 0, pattern, 0));
    f.session().markSequencerStateDirty(sequencer, false);
    f.hooks->sequencerRecorder.refreshSequencerUndoSnapshots();

    const auto id = [](std::uint64_t value) { return static_cast<juce::int64>(value); };
    const auto blockId = id(arrangement.getSequenceBlockAt(10)->blockId);
    const auto audioClipId = id(arrangement.getAudioClipAt(140)->audioClipId);
    const auto midiClipId = id(arrangement.getMidiClipAt(70)->midiClipId);
    const auto padClipId = id(arrangement.getPadClipAt(30)->clipId);
    const auto deletedBlockId = id(arrangement.getSequenceBlockAt(100)->blockId);
    const auto move = [](const char* kind, juce::int64 item, juce::int64 tick) {
        return object({ { "kind", kind }, { "itemId", item }, { "timelineStartTick", tick } });
    };
    const auto sequenceClip = [&](int groupIndex, std::uint64_t patternId) {
        return object({ { "sequenceNumber", static_cast<int>(number) }, { "groupIndex", groupIndex },
                        { "patternId", id(patternId) } });
    };
    auto moved = sequenceClip(1, pattern);
    moved.getDynamicObject()->setProperty("oldStartTick", 0);
    moved.getDynamicObject()->setProperty("newStartTick", 384 * 2);
    auto placed = sequenceClip(2, fill);
    placed.getDynamicObject()->setProperty("startTick", 384 * 4);
    auto removed = sequenceClip(1, pattern);
    removed.getDynamicObject()->setProperty("startTick", 384 * 2);
    const std::vector<McpSequencerToolFixture::Call> calls {
        { "nolk_sequence_move_pattern_clip", moved },
        { "nolk_timeline_move_item", move("sequence_block", blockId, 200 * 384) },
        { "nolk_sequence_assign_pattern", placed },
        { "nolk_timeline_move_item", move("audio_clip", audioClipId, 20 * 384 + 96) },
        { "nolk_timeline_move_item", move("midi_clip", midiClipId, 300 * 384) },
        { "nolk_timeline_move_item", move("pad_clip", padClipId, 30 * 384 + 48) },
        { "nolk_timeline_delete_item", object({ { "kind", "sequence_block" }, { "itemId", deletedBlockId } }) },
        { "nolk_sequence_remove_pattern_clip", removed },
    };

    std::vector<std::string> states { f.engine().saveSequencerStateJson() };
    ASSERT_NO_FATAL_FAILURE(f.callEachAsAnEdit(calls, states));
    ASSERT_EQ(f.hooks->undoNames().size(), calls.size());
    ASSERT_NO_FATAL_FAILURE(f.expectEachUndoAndRedoGivesBack(states));

    // Back to after the third call, then the sequence and a block those steps keep are changed
    // again: the new step's undo and every earlier one give back their states as they were.
    for (int step = 0; step < 5; ++step)
        ASSERT_TRUE(f.hooks->undoService.undo());
    f.expectSequencerState(states[3]);
    auto again = sequenceClip(3, fill);
    again.getDynamicObject()->setProperty("startTick", 384 * 6);
    ASSERT_EQ(messageOf([&] { f.tool("nolk_sequence_assign_pattern")(again); }), "no error");
    ASSERT_EQ(messageOf([&] { f.tool("nolk_timeline_move_item")(move("sequence_block", blockId, 210 * 384)); }),
              "no error");
    EXPECT_NE(f.engine().saveSequencerStateJson(), states[3]);
    ASSERT_TRUE(f.hooks->undoService.undo());
    for (int state = 3; state >= 0; --state)
    {
        SCOPED_TRACE("undo back to state " + std::to_string(state));
        ASSERT_TRUE(f.hooks->undoService.undo());
        f.expectSequencerState(states[static_cast<std::size_t>(state)]);
    }
}

} // namespace
} // namespace nolk::mcp::test
