// The track area's cached view of the arrangement: empty without an engine, built once per
// revision change, labels from patterns, sequences and audio assets, the item order, and pad
// clips whose pad is invalid.
#include "TimelineTrackAreaFixture.h"

#include "desktop/timeline/TimelineArrangementViewModel.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/PadClip.h"
#include "tests/sequencer/ArrangementTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using Kind = desktop::DesktopTimelineItemKind;
using TimelineArrangementViewModelTest = test::TimelineTrackAreaFixture;

// Builds metadata for a one-second stereo source: 48000 samples at 48000 Hz. The tests vary only
// the id, which clips refer to, and the display name, from which the clip label is made.
sequencer::AudioAssetMetadata asset(std::uint64_t id, const std::string& displayName)
{
    sequencer::AudioAssetMetadata metadata;
    metadata.audioAssetId = id;
    metadata.sourceLengthSamples = 48000;
    metadata.sourceSampleRate = 48000.0;
    metadata.numChannels = 2;
    metadata.asset.displayName = displayName;
    return metadata;
}

// No engine is attached here, so each read must come back with the default model: not valid, no
// items, revision 0. The build count of 0 shows that such reads are not counted as builds.
TEST_F(TimelineArrangementViewModelTest, WithoutAnEngineTheModelIsEmptyAndLabelsReadAudio)
{
    const auto& model = area->arrangementViewModel();
    EXPECT_FALSE(model.valid);
    EXPECT_TRUE(model.items.empty());
    EXPECT_EQ(model.arrangementRevision, 0u);
    // Clip id 5 was never created, so the label lookup has to cope with an id the model does not
    // hold and answer with the general word.
    EXPECT_EQ(area->cachedAudioClipLabel(model, 5), "AUDIO");
    EXPECT_EQ(area->arrangementViewBuildCount(), 0);
    EXPECT_FALSE(area->timelineItemAt({ 500, 100 }).has_value());
}

// Counts builds rather than comparing contents, because a needless rebuild would give an equal
// model and go unnoticed.
TEST_F(TimelineArrangementViewModelTest, ReadsWithoutAnEditNeverRebuildAndEachRevisionRebuildsOnce)
{
    attachEngine();
    const auto pattern = addPattern(0, "Beat", { 0 });
    arrangement().createDetachedPatternClips(patterns(), pattern, 0);
    // Taken after the pattern and its clip exist but before the first read, so the five reads
    // below share the one build that picks up those edits.
    const auto before = area->arrangementViewBuildCount();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(area->arrangementViewModel().valid);
    EXPECT_EQ(area->arrangementViewBuildCount(), before + 1);

    // Each of the three stores moves the model on.
    patterns().setPatternName(pattern, "Beat 2");
    // Each edit gets a read of its own before the next one, which ties every extra build to a
    // single store: patterns here, then sequences, then the arrangement.
    area->arrangementViewModel();
    sequences().createSequence("Verse");
    area->arrangementViewModel();
    arrangement().createDetachedPatternClips(patterns(), pattern, 384);
    area->arrangementViewModel();
    area->arrangementViewModel();
    // One build for the loop, then one each for the rename, the new sequence and the second set of
    // clips: 1 + 1 + 1 + 1 = 4. The second of the two last reads adds none.
    EXPECT_EQ(area->arrangementViewBuildCount(), before + 4);
}

// Labels are trimmed and put in capitals, so "  beat " shows as "BEAT". The pattern has two pads,
// which gives one block and two pad clips that all take their label from the same pattern name.
TEST_F(TimelineArrangementViewModelTest, RenamingAPatternRelabelsItsClipsAndBlocksWithoutAnArrangementChange)
{
    attachEngine();
    const auto pattern = addPattern(0, "  beat ", { 0, 1 });
    ASSERT_NE(arrangement().createSequenceBlockFromPattern(patterns(), pattern, 0), 0u);
    const auto& first = area->arrangementViewModel();
    ASSERT_EQ(first.sequenceBlocks.size(), 1u);
    EXPECT_EQ(first.sequenceBlocks[0].label, "BEAT");
    ASSERT_EQ(first.padClips.size(), 2u);
    // The id is copied out because the model is fetched anew after each rename, and the clip
    // pointers belong to the earlier read.
    const auto clipId = first.padClips[0]->clipId;
    EXPECT_EQ(first.padClipLabels.at(clipId), "BEAT");
    const auto arrangementRevision = arrangement().getRevision();

    ASSERT_TRUE(patterns().setPatternName(pattern, "Groove"));
    // With the arrangement's revision unchanged, the new labels below can only come from the model
    // also following the pattern store.
    EXPECT_EQ(arrangement().getRevision(), arrangementRevision);
    const auto& renamed = area->arrangementViewModel();
    EXPECT_EQ(renamed.sequenceBlocks[0].label, "GROOVE");
    EXPECT_EQ(renamed.padClipLabels.at(clipId), "GROOVE");

    // A name of spaces is empty once trimmed, and the two kinds of item then fall back to
    // different words.
    ASSERT_TRUE(patterns().setPatternName(pattern, "   "));
    const auto& blank = area->arrangementViewModel();
    EXPECT_EQ(blank.sequenceBlocks[0].label, "SEQUENCE");
    EXPECT_EQ(blank.padClipLabels.at(clipId), "PATTERN");
}

TEST_F(TimelineArrangementViewModelTest, SequenceBlocksTakeTheSequenceNameOrItsNumber)
{
    attachEngine();
    const auto pattern = addPattern(0, "Beat", { 0 });
    // Creates sequences until number 3 exists, however many there are at the start. The assertion
    // ends the test if a creation fails, which would otherwise leave the loop running forever.
    while (!sequences().hasSequence(3))
        ASSERT_NE(sequences().createSequence("Verse"), 0);
    ASSERT_TRUE(sequences().setSequenceName(1, "Intro"));
    // A stored blank name (the editors never store one, a loaded project may).
    sequences().findSequence(3)->name = "   ";
    ASSERT_TRUE(sequences().assignPatternToGroup(patterns(), 1, 0, pattern));
    ASSERT_TRUE(sequences().assignPatternToGroup(patterns(), 3, 0, pattern));
    // Sequence 3 is placed at tick 0 and sequence 1 at tick 3840, so the blocks come back in order
    // of time and not of sequence number.
    ASSERT_NE(arrangement().createSequenceBlockFromSequence(patterns(), sequences(), 3, 0), 0u);
    ASSERT_NE(arrangement().createSequenceBlockFromSequence(patterns(), sequences(), 1, 3840), 0u);

    const auto& model = area->arrangementViewModel();
    ASSERT_EQ(model.sequenceBlocks.size(), 2u);
    EXPECT_EQ(model.sequenceBlocks[0].label, "SEQUENCE 3");
    EXPECT_EQ(model.sequenceBlocks[1].label, "INTRO");
}

// Puts a block, an audio clip and three pad clips on tick 0, so that the start time cannot decide
// their order.
TEST_F(TimelineArrangementViewModelTest, ItemsAtOneTickSortByLaneThenKindAndAudioGetsItsAssetName)
{
    attachEngine();
    const auto pattern = addPattern(0, "Beat", { 1, 2, 5 });
    ASSERT_NE(arrangement().createSequenceBlockFromPattern(patterns(), pattern, 0), 0u);
    ASSERT_TRUE(arrangement().registerAudioAssetMetadata(asset(7, " kick loop ")));
    ASSERT_TRUE(arrangement().registerAudioAssetMetadata(asset(8, "")));
    const auto lane = arrangement().createAudioLane(0, false);
    const auto named = arrangement().createAudioClip(lane, 7, 0, 384, 0, 48000);
    // Starts at tick 768, so the filter on tick 0 below leaves the other clip as the only audio
    // item in the compared list.
    const auto unnamed = arrangement().createAudioClip(lane, 8, 768, 384, 0, 48000);
    ASSERT_NE(named, 0u);
    ASSERT_NE(unnamed, 0u);

    const auto& model = area->arrangementViewModel();
    std::vector<std::pair<Kind, int>> order;
    for (const auto& item : model.items)
        if (item.timelineStartTick == 0)
            order.emplace_back(item.kind, item.laneIndex);
    // The block carries lane -1 and therefore comes before audio lane 0 and the pads. The five
    // lane numbers all differ, so the lane alone fixes this order.
    const std::vector<std::pair<Kind, int>> expected { { Kind::sequenceBlock, -1 }, { Kind::audioClip, 0 },
                                                       { Kind::padClip, 1 },        { Kind::padClip, 2 },
                                                       { Kind::padClip, 5 } };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(area->cachedAudioClipLabel(model, named), "KICK LOOP");
    EXPECT_EQ(area->cachedAudioClipLabel(model, unnamed), "AUDIO");
    EXPECT_EQ(model.audioAssetMetadataById.count(7), 1u);
    ASSERT_EQ(model.audioClipsByLane.at(lane).size(), 2u);
    EXPECT_EQ(model.audioClipsByLane.at(lane)[0]->audioClipId, named);
    // The three pads of the one pattern instance, each listed once.
    const auto& pads = model.patternInstancePadIndices.at(model.padClips[0]->clipId);
    // Looked up with the id of one clip, the list still names the pads of the whole instance, in
    // ascending order.
    EXPECT_EQ(pads, (std::vector<std::int32_t> { 1, 2, 5 }));
}

TEST_F(TimelineArrangementViewModelTest, APadClipWithAnInvalidPadIsListedButInNoRow)
{
    const auto pattern = addPattern(0, "Beat", { 3 });
    const auto first = arrangement().createDetachedPatternClips(patterns(), pattern, 0);
    ASSERT_NE(first, 0u);
    const auto clipId = arrangement().getPadClipAt(0)->clipId;
    // Writes the pad index straight into the stored clip through the test access, after the clip
    // was created with the valid pad 3.
    sequencer::SequencerArrangementEngineTestAccess::padClips(arrangement())[0].globalPadIndex = 200;

    // Calls the builder directly, so neither an attached engine nor the area's cached model plays
    // a part.
    const auto model = desktop::buildTimelineArrangementViewModel(arrangement(), patterns(), sequences());
    EXPECT_EQ(model.items.size(), 1u);
    EXPECT_EQ(model.padClips.size(), 1u);
    EXPECT_EQ(model.padClipsById.count(clipId), 1u);
    EXPECT_TRUE(model.padClipsByPadIndex.empty());
    EXPECT_TRUE(model.padClipsByGroup.empty());
    // The lookup throws if the id has no entry, so this asks for an entry that exists and holds no
    // pads.
    EXPECT_TRUE(model.patternInstancePadIndices.at(clipId).empty());
}

TEST_F(TimelineArrangementViewModelTest, AReadAfterDeletingAClipSeesOnlyTheClipsLeft)
{
    // The model is fetched again after the edit, never kept across it: under the address
    // sanitizer a stale pointer read here would fail the run.
    attachEngine();
    const auto pattern = addPattern(0, "Beat", { 0, 1 });
    arrangement().createDetachedPatternClips(patterns(), pattern, 0);
    announce();
    // Both ids are copied as plain numbers before the deletion, so nothing from this read is
    // needed once the clip is gone.
    const auto doomed = area->arrangementViewModel().padClips.at(0)->clipId;
    const auto kept = area->arrangementViewModel().padClips.at(1)->clipId;
    ASSERT_TRUE(arrangement().deletePadClip(doomed));
    announce();

    const auto& model = area->arrangementViewModel();
    ASSERT_EQ(model.padClips.size(), 1u);
    EXPECT_EQ(model.padClips[0]->clipId, kept);
    EXPECT_EQ(model.padClipsById.count(doomed), 0u);
    // A hit test just inside the canvas's top left corner must still find an item, which takes the
    // check past the model to the code that looks items up by position.
    EXPECT_TRUE(area->arrangementItemAt({ area->canvasBounds().getX() + 4, area->canvasBounds().getY() + 16 }).has_value());
}

} // namespace
