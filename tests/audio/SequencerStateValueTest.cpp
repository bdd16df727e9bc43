// A kept sequencer state put back without its text: after each of a run of pattern, sequence,
// song and timeline edits, restoring the states before and after it from kept values leaves
// the engine as loading their texts does, and a kept value still reads as it did after later
// edits of what it shares.
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "audio/engine/SequencerStateTextWriter.h"
#include "audio/engine/SequencerStateValue.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolk::audio::test
{
namespace
{

// What a restore sets: the whole stored state, what the engines derive from their records and
// count, and what plays.
struct SeenState
{
    // Holds what a save writes. The members after it catch what the text may not show, such as a
    // revision counter that went a different way or a derived list that wasn't rebuilt.
    std::string text;
    std::uint64_t patternRevision = 0;
    std::uint64_t sequenceRevision = 0;
    std::uint64_t arrangementRevision = 0;
    std::vector<sequencer::PadLane> padLanes;
    std::vector<sequencer::PadClip> padClips;
    std::vector<sequencer::SequenceBlock> blocks;
    std::vector<sequencer::AudioLane> audioLanes;
    std::uint8_t playbackSequence = 0;
    std::uint64_t playbackPattern = 0;
    double tempo = 0.0;
    int numerator = 0;
    int denominator = 0;
    sequencer::SongLayoutAnalysis layout;

    // The defaulted comparison takes in each member, so a field added to the struct is compared
    // without further work, provided its type can be compared.
    bool operator==(const SeenState&) const = default;
};

// Takes copies, so the result stays as it was when the engine is edited or restored later. The two
// lane lists aren't named in the initializer and start empty; the loops below fill them, as lanes
// are read by index.
SeenState seen(const PadAuditionEngine& engine)
{
    const auto& arrangement = engine.sequencerArrangement();
    SeenState state { .text = engine.saveSequencerStateJson(),
                      .patternRevision = engine.sequencerPatternEngine().getRevision(),
                      .sequenceRevision = engine.sequencerSequenceEngine().getRevision(),
                      .arrangementRevision = arrangement.getRevision(),
                      .padClips = arrangement.padClipList(),
                      .blocks = arrangement.sequenceBlockList(),
                      .playbackSequence = engine.getSequencerPlaybackSequenceNumber(),
                      .playbackPattern = engine.getSequencerPlaybackPatternId(),
                      .tempo = engine.getSequencerTempoBpm(),
                      .numerator = engine.getSequencerSignatureNumerator(),
                      .denominator = engine.getSequencerSignatureDenominator(),
                      .layout = engine.analyseSequencerSongLayout() };
    for (int index = 0; index < arrangement.getPadLaneCount(); ++index)
        state.padLanes.push_back(*arrangement.getPadLaneAt(index));
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        state.audioLanes.push_back(*arrangement.getAudioLaneAt(index));
    return state;
}

// Edits look ids up by position at the moment they run instead of carrying them over from an
// earlier edit. The same edit can therefore be applied to two engines, each answering with its own
// ids.
std::uint64_t patternAt(PadAuditionEngine& engine, int index)
{
    return engine.sequencerPatternEngine().getPatternIdAt(index);
}

std::uint8_t sequenceAt(PadAuditionEngine& engine, int index)
{
    return engine.sequencerSequenceEngine().getSequenceNumberAt(index);
}

// Uses the record without a null check, so the index must be below the current block count. The
// edits meet this through their order: the song of 150 blocks comes before those that ask for
// block 3 or 70.
std::uint64_t blockAt(PadAuditionEngine& engine, int index)
{
    return engine.sequencerArrangement().getSequenceBlockAt(index)->blockId;
}

// Needs an existing index too. The clips asked for come from the blocks the song edit made.
std::uint64_t clipAt(PadAuditionEngine& engine, int index)
{
    return engine.sequencerArrangement().getPadClipAt(index)->clipId;
}

// One step of the run. It is applied once to each of two engines that must stay equal, so it may
// depend on nothing but the engine passed in.
struct Edit
{
    const char* name;
    std::function<void(PadAuditionEngine&)> apply;
};

// Each edit starts from the state the one before left, undone and redone: later edits change
// patterns, sequences and runs of records that earlier kept values share.
const std::vector<Edit>& edits()
{
    // Built once and used in this order. The order matters: later entries rely on the patterns,
    // sequences and blocks that earlier ones made, so a new entry must leave enough of them for
    // those that follow.
    static const std::vector<Edit> table {
        { "pattern with events",
          [](PadAuditionEngine& engine) {
              auto& patterns = engine.sequencerPatternEngine();
              const auto id = patterns.createPattern(0, "Beat");
              for (const std::int64_t tick : { 0, 240, 480, 720 })
                  patterns.addEvent(id, 0, tick, {});
          } },
        { "second pattern",
          [](PadAuditionEngine& engine) {
              auto& patterns = engine.sequencerPatternEngine();
              patterns.addEvent(patterns.createPattern(1, "Bass"), 9, 120, {});
          } },
        { "sequence placements and tempo",
          [](PadAuditionEngine& engine) {
              auto& sequences = engine.sequencerSequenceEngine();
              sequences.assignPatternToGroup(engine.sequencerPatternEngine(), sequenceAt(engine, 0), 0,
                                             patternAt(engine, 0));
              // Becomes the second sequence, which the edit that plays a sequence looks up at
              // index 1.
              const auto verse = sequences.createSequence("Verse");
              sequences.assignPatternToGroup(engine.sequencerPatternEngine(), verse, 1, patternAt(engine, 1));
              sequences.setSequenceTempo(verse, 97.5);
          } },
        { "song of many blocks",
          [](PadAuditionEngine& engine) {
              // Blocks alternate between the two patterns through block % 2 and start one length
              // of the first pattern apart: 0, length, 2 * length and so on. The large number
              // gives the kept values long runs of records to share, and the later edits then
              // change single records in them.
              auto& arrangement = engine.sequencerArrangement();
              const auto length = engine.sequencerPatternEngine().getPatternLengthTicks(patternAt(engine, 0));
              for (int block = 0; block < 150; ++block)
                  arrangement.createSequenceBlockFromPattern(engine.sequencerPatternEngine(),
                                                             patternAt(engine, block % 2), block * length);
          } },
        { "block moved",
          [](PadAuditionEngine& engine) {
              // The target is the end of the last block plus 960 ticks, so the moved block lands
              // behind the rest with a gap and overlaps nothing. It is worked out before the move
              // changes the list.
              const auto& arrangement = engine.sequencerArrangement();
              const auto last = arrangement.getSequenceBlockAt(arrangement.getSequenceBlockCount() - 1);
              engine.sequencerArrangement().moveSequenceBlock(blockAt(engine, 3), last->timelineStartTick + last->timelineLengthTicks + 960);
          } },
        { "block deleted", [](PadAuditionEngine& engine) { engine.sequencerArrangement().deleteSequenceBlock(blockAt(engine, 70)); } },
        { "pad clip split and its event changed into a local phrase",
          [](PadAuditionEngine& engine) {
              // The split adds a clip, so the index 12 below is looked up after it and not before.
              // The cut lies 480 ticks into the clip.
              auto& arrangement = engine.sequencerArrangement();
              const auto& patterns = engine.sequencerPatternEngine();
              const auto clip = clipAt(engine, 10);
              std::uint64_t second = 0;
              arrangement.splitPadClipAtTick(patterns, clip, arrangement.findPadClip(clip)->timelineStartTick + 480, second);
              arrangement.addPadClipEvent(patterns, clipAt(engine, 12), 60, {});
          } },
        { "audio asset, lane and clip",
          [](PadAuditionEngine& engine) {
              auto& arrangement = engine.sequencerArrangement();
              // The clip made below refers to this asset by its id 4 and uses samples 0 to 96000,
              // the full length given here, or two seconds at 48000 Hz. The asset is registered
              // before the clip that names it.
              sequencer::AudioAssetMetadata metadata;
              metadata.audioAssetId = 4;
              metadata.sourceLengthSamples = 96000;
              metadata.sourceSampleRate = 48000.0;
              metadata.numChannels = 2;
              metadata.asset = { .assetId = "a4",
                                 .packageRelativeAssetPath = "assets/loop.wav",
                                 .displayName = "loop",
                                 .fileExtension = ".wav" };
              arrangement.registerAudioAssetMetadata(metadata);
              const auto lane = arrangement.createAudioLane(0, false);
              // Starts at tick 1920 and lasts 3840 ticks. The fades of 120 and 240 set on it
              // together take 360, well inside that length.
              const auto clip = arrangement.createAudioClip(lane, 4, 1920, 3840, 0, 96000);
              arrangement.setAudioClipGainDb(clip, -3.5f);
              arrangement.setAudioClipFades(clip, 120, 240);
          } },
        { "MIDI clip with notes",
          [](PadAuditionEngine& engine) {
              auto& arrangement = engine.sequencerArrangement();
              const auto clip = arrangement.createMidiClip(7, 960, 1920);
              arrangement.addMidiClipNote(clip, 960, 240, 60, 100);
              arrangement.addMidiClipNote(clip, 1440, 120, 64, 90);
          } },
        { "snap grid", [](PadAuditionEngine& engine) { engine.sequencerArrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::Quarter); } },
        { "event of a kept pattern removed and moved",
          [](PadAuditionEngine& engine) {
              auto& patterns = engine.sequencerPatternEngine();
              const auto id = patternAt(engine, 0);
              const auto& events = patterns.findPattern(id)->padPhrases.front().events;
              // The id is copied before the removal, since the reference to the events looks into
              // the very list that removeEvent changes. The first event goes and the last one
              // moves to tick 840.
              const auto moved = events.back().eventId;
              patterns.removeEvent(id, events.front().eventId);
              patterns.moveEvent(id, moved, 840);
          } },
        { "kept sequence renamed", [](PadAuditionEngine& engine) { engine.sequencerSequenceEngine().setSequenceName(sequenceAt(engine, 0), "Intro"); } },
        { "transport and song settings",
          [](PadAuditionEngine& engine) {
              // Changes settings that belong to the engine itself and not to a pattern, sequence
              // or timeline record, so a kept value has to carry these as well.
              engine.setSequencerTempoBpm(133.25);
              engine.setSequencerSignature(3, 4);
              engine.setSequencerSongName("Tune");
              engine.setSequencerSongLoopEnabled(true);
              engine.setSequencerSongLoopRange(1920, 7680);
          } },
        { "pattern playing", [](PadAuditionEngine& engine) { engine.setSequencerPlaybackPatternId(patternAt(engine, 1)); } },
        { "sequence playing", [](PadAuditionEngine& engine) { engine.setSequencerPlaybackSequenceNumber(sequenceAt(engine, 1)); } },
        // The stored bars of the sequence it is placed in stay short: a read raises them.
        { "pattern lengthened while placed in a sequence that isn't active",
          [](PadAuditionEngine& engine) { engine.sequencerPatternEngine().setPatternBars(patternAt(engine, 1), 8); } },
        { "pattern deleted with its references", [](PadAuditionEngine& engine) { engine.deleteSequencerPattern(patternAt(engine, 1)); } },
        { "every block removed", [](PadAuditionEngine& engine) {
              // Removes the block at index 0 until none is left. The count is read again each time
              // round, because each deletion moves the rest up by one.
              while (engine.sequencerArrangement().getSequenceBlockCount() > 0)
                  engine.sequencerArrangement().deleteSequenceBlock(blockAt(engine, 0));
          } },
    };
    return table;
}

TEST(SequencerStateValueTest, RestoringKeptValuesLeavesTheEngineAsLoadingTheirTextsDoes)
{
    // One engine goes through the texts, the other through the kept values.
    const auto byText = makeEngine();
    const auto byValue = makeEngine();
    // One keeper serves the whole run, so the values it makes can share the parts that an edit
    // left alone. That sharing is what the test puts under strain.
    SequencerStateValueKeeper keeper;
    // The stored text after a value's restore comes from the pieces this writer kept.
    SequencerStateTextWriter storedText;
    // Both engines must agree before the first edit, revisions included, or a later difference
    // could not be put down to a restore.
    ASSERT_EQ(seen(*byText), seen(*byValue));

    // Text and value are taken at the same moment from engines just found equal, so they describe
    // one state in two forms. The shared pointer keeps the value alive while later ones are added
    // and the entry is copied.
    struct Kept
    {
        const char* after;
        std::string text;
        std::shared_ptr<const SequencerStateValue> value;
    };
    std::vector<Kept> kept;
    // The state before the first edit is kept too, which gives that edit something to go back to.
    kept.push_back({ "nothing", byText->saveSequencerStateJson(), byValue->keepSequencerState(keeper) });
    for (const auto& edit : edits())
    {
        SCOPED_TRACE(edit.name);
        // A copy, not a reference: the push_back below can move the vector's elements and would
        // leave a reference dangling. The reference to the new last entry is fine, as nothing is
        // added while it is in use.
        const auto before = kept.back();
        edit.apply(*byText);
        edit.apply(*byValue);
        ASSERT_EQ(seen(*byText), seen(*byValue));
        // An edit whose lookup missed or whose call was refused would make the restores below
        // prove nothing, so it stops the test here.
        ASSERT_NE(byText->saveSequencerStateJson(), before.text) << "the edit changed nothing";
        kept.push_back({ edit.name, byText->saveSequencerStateJson(), byValue->keepSequencerState(keeper) });

        const auto& after = kept.back();
        // Runs undo, redo, undo, redo. The first undo starts from the edited engine and the second
        // from a restored one, so a restore that leaves something behind shows in the second
        // round. Ending on the later state gives the next edit its starting point.
        for (const auto* state : { &before, &after, &before, &after })
        {
            ASSERT_TRUE(byText->loadSequencerStateJson(state->text));
            byValue->loadSequencerStateValue(*state->value);
            // Compares revisions and derived lists as well as the stored text, so both ways of
            // restoring must count alike.
            EXPECT_EQ(seen(*byText), seen(*byValue));
            // The writer lives through the whole run, so a piece it kept from another state and
            // wrongly used again would differ from the text the other engine writes anew.
            EXPECT_EQ(byValue->saveSequencerStateText(storedText).str(), byText->saveSequencerStateJson());
        }
    }

    // Later edits changed copies: every kept value still reads as its own text does (a read
    // raises a sequence's bars the text left short).
    for (const auto& state : kept)
    {
        // Goes from the oldest state to the newest after the run is over, so the first restore
        // jumps from the last state straight back to the empty start. Comparing two fresh saves
        // puts both engines through the same load first.
        ASSERT_TRUE(byText->loadSequencerStateJson(state.text));
        byValue->loadSequencerStateValue(*state.value);
        EXPECT_EQ(byValue->saveSequencerStateJson(), byText->saveSequencerStateJson()) << "after " << state.after;
    }
}

} // namespace
} // namespace nolk::audio::test
