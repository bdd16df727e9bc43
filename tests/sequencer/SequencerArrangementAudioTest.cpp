/*
 * Drives the audio side of the arrangement engine: registered assets, lanes, and clips that tie a
 * span of timeline ticks to a window of source frames. A test starts from the fixture's asset and
 * lane, which must exist before a clip can be made, then calls an edit and reads the records back
 * through their ids. Many checks pair the result of a call with the revision counter, which moves
 * for an accepted edit and stays put for a refused one. Several tests run tables of cases in order
 * against one engine, so earlier rows decide what later ones meet.
 */
#include "ArrangementTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
// Asset 10 (96000 frames at 48000 Hz, stereo) and a lane routed to track 3.
class ArrangementAudioTest : public ArrangementTest
{
protected:
    // A failed ASSERT here keeps the test body from running. The asset and the lane are the first
    // of their kind in each test, which is why some tests can name lane id 1 or index 0 directly.
    void SetUp() override
    {
        ASSERT_TRUE(arrangement.registerAudioAssetMetadata(asset));
        lane = arrangement.createAudioLane(3, false);
        ASSERT_NE(lane, 0u);
    }

    // A clip [start, start + length) playing frames [sourceStart, sourceStart + sourceLength).
    std::uint64_t makeClip(std::int64_t start, std::int64_t length, std::int64_t sourceStart, std::int64_t sourceLength)
    {
        // EXPECT is used since an ASSERT can't stand in a function that returns a value. After a
        // refusal the test goes on with id 0.
        const auto clip = arrangement.createAudioClip(lane, 10, start, length, sourceStart, sourceLength);
        EXPECT_NE(clip, 0u);
        return clip;
    }

    // Dereferences the lookup without a null check, so the clip must exist. Tests that expect a
    // clip to be gone call findAudioClip themselves.
    const AudioClip& clipRecord(std::uint64_t clipId) const { return *arrangement.findAudioClip(clipId); }

    // Const, so tests that need other metadata change a copy, and comparisons with the stored
    // record keep a fixed reference.
    const AudioAssetMetadata asset { 10, 96000, 48000.0, 2, {} };
    std::uint64_t lane { 0 };
};

TEST_F(ArrangementAudioTest, AssetRegistrationChecksEveryNumber)
{
    AudioAssetMetadata stored;
    ASSERT_TRUE(arrangement.getAudioAssetMetadata(10, stored));
    EXPECT_EQ(stored, asset);
    EXPECT_TRUE(arrangement.hasAudioAsset(10));
    EXPECT_FALSE(arrangement.getAudioAssetMetadata(11, stored));

    // Each row changes at most one number of a valid record, so a refusal can be laid to that
    // number.
    struct Case
    {
        std::string name;
        std::function<void(AudioAssetMetadata&)> change;
        bool valid;
    };
    // NaN answers false to every ordered comparison, so a check written as "rate <= 0 is refused"
    // would let it through.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        { "a new id", [](AudioAssetMetadata&) {}, true },
        { "id 0", [](AudioAssetMetadata& m) { m.audioAssetId = 0; }, false },
        { "one frame", [](AudioAssetMetadata& m) { m.sourceLengthSamples = 1; }, true },
        { "no frames", [](AudioAssetMetadata& m) { m.sourceLengthSamples = 0; }, false },
        { "odd rate", [](AudioAssetMetadata& m) { m.sourceSampleRate = 0.5; }, true },
        { "rate 0", [](AudioAssetMetadata& m) { m.sourceSampleRate = 0.0; }, false },
        { "negative rate", [](AudioAssetMetadata& m) { m.sourceSampleRate = -48000.0; }, false },
        { "infinite rate", [](AudioAssetMetadata& m) { m.sourceSampleRate = std::numeric_limits<double>::infinity(); }, false },
        { "rate NaN", [nan](AudioAssetMetadata& m) { m.sourceSampleRate = nan; }, false },
        { "8 channels", [](AudioAssetMetadata& m) { m.numChannels = 8; }, true },
        { "9 channels", [](AudioAssetMetadata& m) { m.numChannels = 9; }, false },
        { "no channels", [](AudioAssetMetadata& m) { m.numChannels = 0; }, false },
    };
    std::uint64_t nextId = 20;
    for (const auto& testCase : cases)
    {
        auto metadata = asset;
        // Every row gets an id of its own, since an accepted one is taken from then on. The row's
        // change runs afterwards so that "id 0" can overwrite it.
        metadata.audioAssetId = nextId++;
        testCase.change(metadata);
        const auto revision = arrangement.getRevision();
        // The static check looks at the numbers alone and agrees with registration in every row.
        // Registration also refuses an id that is taken, as the repeated asset after the loop
        // shows.
        EXPECT_EQ(SequencerArrangementEngine::isValidAudioAssetMetadata(metadata), testCase.valid) << testCase.name;
        EXPECT_EQ(arrangement.registerAudioAssetMetadata(metadata), testCase.valid) << testCase.name;
        EXPECT_EQ(arrangement.getRevision(), revision + (testCase.valid ? 1u : 0u)) << testCase.name;
    }
    EXPECT_FALSE(arrangement.registerAudioAssetMetadata(asset)) << "the id is taken";
    EXPECT_EQ(arrangement.getAudioAssetMetadataAt(0)->audioAssetId, 10u) << "registration order";
    // An index equal to the count is one past the last record and gives null.
    EXPECT_EQ(arrangement.getAudioAssetMetadataAt(arrangement.getAudioAssetCount()), nullptr);
}

TEST_F(ArrangementAudioTest, AssetsInUseStay)
{
    // The window is frames [48000, 96000), which ends exactly at the end of the asset. Taking a
    // single frame off the asset is therefore enough to break it.
    const auto clip = makeClip(0, 96, 48000, 48000);
    EXPECT_TRUE(arrangement.isAudioAssetInUse(10));
    EXPECT_FALSE(arrangement.unregisterAudioAsset(10));
    EXPECT_FALSE(arrangement.unregisterAudioAsset(0));

    auto shorter = asset;
    shorter.sourceLengthSamples = 95999;
    // The name changes along with the length, so an update that was refused but partly stored
    // would show in the comparison of the whole record below.
    shorter.asset.displayName = "shorter";
    const auto revision = arrangement.getRevision();
    EXPECT_FALSE(arrangement.updateAudioAssetMetadata(shorter)) << "the clip's window would pass the end";
    AudioAssetMetadata stored;
    ASSERT_TRUE(arrangement.getAudioAssetMetadata(10, stored));
    EXPECT_EQ(stored, asset);
    EXPECT_EQ(arrangement.getRevision(), revision);

    auto renamed = asset;
    renamed.asset.displayName = "drums";
    ASSERT_TRUE(arrangement.updateAudioAssetMetadata(renamed));
    ASSERT_TRUE(arrangement.updateAudioAssetMetadata(renamed));
    EXPECT_EQ(arrangement.getRevision(), revision + 2) << "an unchanged update still counts";

    // Removes the clips that play the asset, which is what frees it for unregistering. A second
    // call finds no clip left and returns false.
    ASSERT_TRUE(arrangement.removeReferencesToAudioAsset(10));
    EXPECT_EQ(arrangement.findAudioClip(clip), nullptr);
    EXPECT_TRUE(arrangement.hasAudioAsset(10)) << "the record stays";
    EXPECT_FALSE(arrangement.removeReferencesToAudioAsset(10));
    ASSERT_TRUE(arrangement.unregisterAudioAsset(10));
    EXPECT_FALSE(arrangement.unregisterAudioAsset(10));
}

TEST_F(ArrangementAudioTest, ClipWindowsStayInsideTheAsset)
{
    struct Case
    {
        std::string name;
        std::uint64_t lane;
        std::uint64_t asset;
        std::int64_t start, length, sourceStart, sourceLength;
        bool accepted;
    };
    // Rows 2 and 3 mark the limit: 48000 + 48000 = 96000 is the asset's length, and 48001 + 48000
    // passes it by one. The huge length added to source start 1 would overflow 64 bits, so the
    // limit has to hold without relying on that sum. A clip of one tick that starts at the maximum
    // tick would end one past it.
    const std::vector<Case> cases = {
        { "the example clip", 1, 10, 12, 120, 100, 32000, true },
        { "window up to the last frame", 1, 10, 0, 48, 48000, 48000, true },
        { "one frame further", 1, 10, 0, 48, 48001, 48000, false },
        { "missing lane", 9, 10, 0, 48, 0, 100, false },
        { "missing asset", 1, 11, 0, 48, 0, 100, false },
        { "negative start", 1, 10, -1, 48, 0, 100, false },
        { "no length", 1, 10, 0, 0, 0, 100, false },
        { "negative source start", 1, 10, 0, 48, -1, 100, false },
        { "no source length", 1, 10, 0, 48, 0, 0, false },
        { "huge source length", 1, 10, 0, 48, 1, std::numeric_limits<std::int64_t>::max(), false },
        { "past the timeline's end", 1, 10, SequencerArrangementEngine::maximumTimelineTick, 1, 0, 100, false },
        { "accepted after the refusals", 1, 10, 5000, 48, 0, 100, true },
    };
    std::uint64_t expectedId = 1; // a refused create still spends its id
    for (const auto& testCase : cases)
    {
        const auto revision = arrangement.getRevision();
        const auto clip = arrangement.createAudioClip(testCase.lane, testCase.asset, testCase.start, testCase.length,
                                                      testCase.sourceStart, testCase.sourceLength);
        // Ids count attempts, not clips: the first two rows get 1 and 2, the nine refusals use up
        // 3 to 11, and the last row gets 12.
        EXPECT_EQ(clip, testCase.accepted ? expectedId : 0u) << testCase.name;
        EXPECT_EQ(arrangement.getRevision(), revision + (testCase.accepted ? 1u : 0u)) << testCase.name;
        ++expectedId;
    }
    EXPECT_EQ(arrangement.getAudioClipCount(), 3);
    EXPECT_EQ(arrangement.getAudioClipCountForLane(lane), 3);
    // A lane lists its clips by start tick, not in the order they were made. The starts 12, 0 and
    // 5000 are read as 0, 12, 5000, which puts the first clip made at index 1.
    EXPECT_EQ(arrangement.getAudioClipForLaneAt(lane, 0)->timelineStartTick, 0);

    const auto& example = *arrangement.getAudioClipForLaneAt(lane, 1);
    EXPECT_EQ(example.gainDb, 0.0f);
    EXPECT_EQ(example.panPercent, 0);
    EXPECT_EQ(example.fadeInTicks + example.fadeOutTicks, 0);
    EXPECT_FALSE(example.reverse || example.holdTempo || example.muted);
}

TEST_F(ArrangementAudioTest, ClipSettings)
{
    const auto clip = makeClip(12, 120, 100, 32000);
    struct Case
    {
        std::string name;
        std::function<bool()> set;
        bool accepted;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The rows share one clip and run in order. Setting the same gain, pan or fades again is
    // accepted and counts as a revision, while setting a switch (hold tempo, mute, reverse) to the
    // state it already has returns false and doesn't. The fades may fill the clip's 120 ticks, as
    // 100 + 20 does, but 100 + 21 is refused.
    const std::vector<Case> cases = {
        { "gain 24", [&] { return arrangement.setAudioClipGainDb(clip, 24.0f); }, true },
        { "gain -96", [&] { return arrangement.setAudioClipGainDb(clip, -96.0f); }, true },
        { "same gain again", [&] { return arrangement.setAudioClipGainDb(clip, -96.0f); }, true },
        { "gain 24.5", [&] { return arrangement.setAudioClipGainDb(clip, 24.5f); }, false },
        { "gain -96.5", [&] { return arrangement.setAudioClipGainDb(clip, -96.5f); }, false },
        { "gain NaN", [&] { return arrangement.setAudioClipGainDb(clip, nan); }, false },
        { "gain infinite", [&] { return arrangement.setAudioClipGainDb(clip, -std::numeric_limits<float>::infinity()); }, false },
        { "gain -6", [&] { return arrangement.setAudioClipGainDb(clip, -6.0f); }, true },
        { "pan 100", [&] { return arrangement.setAudioClipPan(clip, 100); }, true },
        { "pan 101", [&] { return arrangement.setAudioClipPan(clip, 101); }, false },
        { "pan -101", [&] { return arrangement.setAudioClipPan(clip, -101); }, false },
        { "pan 25", [&] { return arrangement.setAudioClipPan(clip, 25); }, true },
        { "same pan again", [&] { return arrangement.setAudioClipPan(clip, 25); }, true },
        { "fades filling the clip", [&] { return arrangement.setAudioClipFades(clip, 100, 20); }, true },
        { "fades one tick longer", [&] { return arrangement.setAudioClipFades(clip, 100, 21); }, false },
        { "negative fade", [&] { return arrangement.setAudioClipFades(clip, -1, 0); }, false },
        { "fades 12 and 24", [&] { return arrangement.setAudioClipFades(clip, 12, 24); }, true },
        { "same fades again", [&] { return arrangement.setAudioClipFades(clip, 12, 24); }, true },
        { "hold tempo on", [&] { return arrangement.setAudioClipHoldTempo(clip, true); }, true },
        { "hold tempo on again", [&] { return arrangement.setAudioClipHoldTempo(clip, true); }, false },
        { "muted", [&] { return arrangement.setAudioClipMuted(clip, true); }, true },
        { "muted again", [&] { return arrangement.setAudioClipMuted(clip, true); }, false },
        { "reverse off as it is", [&] { return arrangement.setAudioClipReverse(clip, false); }, false },
        { "missing clip", [&] { return arrangement.setAudioClipGainDb(999, 0.0f); }, false },
    };
    for (const auto& testCase : cases)
    {
        const auto revision = arrangement.getRevision();
        EXPECT_EQ(testCase.set(), testCase.accepted) << testCase.name;
        EXPECT_EQ(arrangement.getRevision(), revision + (testCase.accepted ? 1u : 0u)) << testCase.name;
    }

    // Read after the last row, so each field shows the last accepted value. Refused rows such as
    // pan -101 must have left no trace.
    const auto& record = clipRecord(clip);
    EXPECT_EQ(record.gainDb, -6.0f);
    EXPECT_EQ(record.panPercent, 25);
    EXPECT_EQ(record.fadeInTicks, 12);
    EXPECT_EQ(record.fadeOutTicks, 24);
    EXPECT_TRUE(record.holdTempo);
    EXPECT_TRUE(record.muted);
    EXPECT_FALSE(record.reverse);
}

TEST_F(ArrangementAudioTest, LengthChangesClampTheFades)
{
    const auto clip = makeClip(0, 100, 0, 48000);
    ASSERT_TRUE(arrangement.setAudioClipFades(clip, 40, 40));

    // The fade-out keeps its length as long as it fits, and the fade-in takes what remains: 50 -
    // 40 = 10. At length 30 below, the fade-out itself is cut to 30, which leaves 0 for the
    // fade-in.
    ASSERT_TRUE(arrangement.setAudioClipTimelineLength(clip, 50));
    EXPECT_EQ(clipRecord(clip).fadeInTicks, 10) << "the fade-in yields";
    EXPECT_EQ(clipRecord(clip).fadeOutTicks, 40);
    EXPECT_EQ(clipRecord(clip).sourceLengthSamples, 48000) << "the same samples span the new length";
    // The length the clip already has is refused, just as 0 is.
    EXPECT_FALSE(arrangement.setAudioClipTimelineLength(clip, 50));
    EXPECT_FALSE(arrangement.setAudioClipTimelineLength(clip, 0));

    ASSERT_TRUE(arrangement.setAudioClipTimelineLength(clip, 30));
    EXPECT_EQ(clipRecord(clip).fadeInTicks, 0);
    EXPECT_EQ(clipRecord(clip).fadeOutTicks, 30);
}

TEST_F(ArrangementAudioTest, SeveralLengthsAreSetInOneStepAndTheRefusedOnesLeftOut)
{
    const auto first = makeClip(0, 100, 0, 48000);
    const auto second = makeClip(400, 100, 0, 48000);
    ASSERT_TRUE(arrangement.setAudioClipFades(second, 40, 40));
    const auto revision = arrangement.getRevision();

    // Returns how many entries were applied. The second clip is named twice: 50 is applied, and
    // the refused 0 after it doesn't undo that. At 700 ticks the first clip runs over the second
    // one, which starts at 400, so clips on a lane may overlap.
    EXPECT_EQ(arrangement.setAudioClipTimelineLengths({ { first, 700 }, { second, 50 }, { second, 0 }, { 999, 10 } }), 2);
    EXPECT_EQ(arrangement.getRevision(), revision + 1) << "one step for all of them";
    EXPECT_EQ(clipRecord(first).timelineLengthTicks, 700);
    EXPECT_EQ(clipRecord(second).timelineLengthTicks, 50);
    EXPECT_EQ(clipRecord(second).fadeInTicks, 10) << "the fades yield as for one clip";

    EXPECT_EQ(arrangement.setAudioClipTimelineLengths({ { first, 700 } }), 0);
    EXPECT_EQ(arrangement.getRevision(), revision + 1) << "no step when nothing changed";
}

TEST_F(ArrangementAudioTest, TrimsAndSplitsAtTheClipsOwnEdgesAreRefused)
{
    // In each refused call below one position lies on or beyond an edge while the other is well
    // inside, so the tick and the frame must each pass on their own.
    const auto clip = makeClip(100, 200, 1000, 2000); // ticks [100, 300), frames [1000, 3000)
    // A copy, not a reference, so it keeps the values from before the calls.
    const auto before = clipRecord(clip);
    // Starts out non-zero so that the check for 0 proves that a refused split resets the id.
    std::uint64_t right = 42;
    EXPECT_FALSE(arrangement.trimAudioClipStart(clip, 100, 1500));
    EXPECT_FALSE(arrangement.trimAudioClipStart(clip, 150, 1000));
    EXPECT_FALSE(arrangement.trimAudioClipStart(clip, 300, 1500));
    EXPECT_FALSE(arrangement.trimAudioClipEnd(clip, 300, 2000));
    EXPECT_FALSE(arrangement.trimAudioClipEnd(clip, 200, 3000));
    EXPECT_FALSE(arrangement.trimAudioClipEnd(clip, 100, 2000));
    EXPECT_FALSE(arrangement.splitAudioClipAtPosition(clip, 100, 2000, right));
    EXPECT_EQ(right, 0u);
    EXPECT_FALSE(arrangement.splitAudioClipAtPosition(clip, 200, 3000, right));
    EXPECT_EQ(clipRecord(clip), before);

    // Moves the start to tick 150 and frame 1500 and leaves the end in place: 300 - 150 = 150
    // ticks and 3000 - 1500 = 1500 frames. The end trim that follows works on this shortened clip
    // and leaves [150, 250) and [1500, 2500).
    ASSERT_TRUE(arrangement.trimAudioClipStart(clip, 150, 1500));
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, 150);
    EXPECT_EQ(clipRecord(clip).sourceLengthSamples, 1500);
    ASSERT_TRUE(arrangement.trimAudioClipEnd(clip, 250, 2500));
    EXPECT_EQ(clipRecord(clip).timelineStartTick, 150);
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, 100);
    EXPECT_EQ(clipRecord(clip).sourceStartSample, 1500);
    EXPECT_EQ(clipRecord(clip).sourceLengthSamples, 1000);
}

TEST_F(ArrangementAudioTest, SplitKeepsTheFadesAtTheOuterEnds)
{
    const auto clip = makeClip(0, 200, 0, 4000);
    // These settings all differ from those of a new clip, so one that the split failed to carry
    // over to the right part would show.
    ASSERT_TRUE(arrangement.setAudioClipFades(clip, 30, 50));
    ASSERT_TRUE(arrangement.setAudioClipGainDb(clip, -3.0f));
    ASSERT_TRUE(arrangement.setAudioClipPan(clip, -40));
    ASSERT_TRUE(arrangement.setAudioClipReverse(clip, true));
    ASSERT_TRUE(arrangement.setAudioClipHoldTempo(clip, true));
    ASSERT_TRUE(arrangement.setAudioClipMuted(clip, true));

    std::uint64_t right = 0;
    // The original id stays with the left part, and the new part's id comes back in the last
    // argument. The cut at tick 80 and frame 1600 leaves 200 - 80 = 120 ticks and 4000 - 1600 =
    // 2400 frames on the right. The right part starts at frame 1600 although the clip is set to
    // reverse.
    ASSERT_TRUE(arrangement.splitAudioClipAtPosition(clip, 80, 1600, right));
    const auto& left = clipRecord(clip);
    EXPECT_EQ(left.timelineLengthTicks, 80);
    EXPECT_EQ(left.sourceLengthSamples, 1600);
    EXPECT_EQ(left.fadeInTicks, 30);
    EXPECT_EQ(left.fadeOutTicks, 0);

    const auto& part = clipRecord(right);
    EXPECT_EQ(part.timelineStartTick, 80);
    EXPECT_EQ(part.timelineLengthTicks, 120);
    EXPECT_EQ(part.sourceStartSample, 1600);
    EXPECT_EQ(part.sourceLengthSamples, 2400);
    EXPECT_EQ(part.fadeInTicks, 0);
    EXPECT_EQ(part.fadeOutTicks, 50);
    EXPECT_EQ(part.gainDb, -3.0f);
    EXPECT_EQ(part.panPercent, -40);
    EXPECT_TRUE(part.reverse && part.holdTempo && part.muted);
    EXPECT_EQ(part.audioLaneId, lane);
    EXPECT_EQ(arrangement.getAudioClipCountForLane(lane), 2);
}

TEST_F(ArrangementAudioTest, DeletingRangesOfAClip)
{
    // The clip covers ticks [100, 300) and frames [1000, 3000).
    struct Case
    {
        std::string name;
        std::int64_t startTick, endTick, startSample, endSample;
        bool accepted;
        // Start tick, length in ticks, first frame and length in frames of each clip expected
        // afterwards.
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>> remaining;
        std::uint64_t revisionSteps;
    };
    // The tick range and the frame range must cut the clip in the same way, or nothing happens:
    // all 200 ticks with frames from 1001 on is refused, because frame 1000 would be left without
    // ticks. A range may reach past the clip. The middle cut leaves [100, 150) with [1000, 1500)
    // and [200, 300) with [2000, 3000), and it is the one case that takes two revision steps.
    const std::vector<Case> cases = {
        { "whole clip", 100, 300, 1000, 3000, true, {}, 1 },
        { "more than the clip", 0, 400, 0, 4000, true, {}, 1 },
        { "whole ticks, later samples", 100, 300, 1001, 3000, false, { { 100, 200, 1000, 2000 } }, 0 },
        { "head", 50, 150, 500, 1500, true, { { 150, 150, 1500, 1500 } }, 1 },
        { "head starting after the source start", 50, 150, 1200, 1500, false, { { 100, 200, 1000, 2000 } }, 0 },
        { "tail", 250, 300, 2500, 3000, true, { { 100, 150, 1000, 1500 } }, 1 },
        { "tail not reaching the source end", 250, 300, 2500, 2999, false, { { 100, 200, 1000, 2000 } }, 0 },
        { "middle", 150, 200, 1500, 2000, true, { { 100, 50, 1000, 500 }, { 200, 100, 2000, 1000 } }, 2 },
        { "middle touching the source start", 150, 200, 1000, 2000, false, { { 100, 200, 1000, 2000 } }, 0 },
        { "empty tick range", 150, 150, 1500, 2000, false, { { 100, 200, 1000, 2000 } }, 0 },
        { "before the clip", 0, 50, 0, 500, false, { { 100, 200, 1000, 2000 } }, 0 },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // A new engine for each row, since a deletion would change what the next row starts from.
        // That drops the fixture's asset and lane too, so both are made again, this time with a
        // lane that goes away when it is emptied.
        arrangement = SequencerArrangementEngine {};
        ASSERT_TRUE(arrangement.registerAudioAssetMetadata(asset));
        lane = arrangement.createAudioLane(0, true);
        const auto clip = makeClip(100, 200, 1000, 2000);
        ASSERT_TRUE(arrangement.setAudioClipFades(clip, 20, 20));
        // Taken after the setup, so that only the deletion is counted.
        const auto revision = arrangement.getRevision();

        std::uint64_t right = 42;
        EXPECT_EQ(arrangement.deleteAudioClipRangeAtPositions(clip, testCase.startTick, testCase.endTick,
                                                              testCase.startSample, testCase.endSample, right),
                  testCase.accepted);
        // Only a cut in the middle makes a second clip, and in the other rows the 42 must have
        // been reset to 0. The check goes by the row's name, so renaming that row breaks it.
        EXPECT_EQ(right != 0, testCase.name == "middle");
        EXPECT_EQ(arrangement.getRevision(), revision + testCase.revisionSteps);
        ASSERT_EQ(arrangement.getAudioClipCount(), static_cast<int>(testCase.remaining.size()));
        for (std::size_t index = 0; index < testCase.remaining.size(); ++index)
        {
            const auto& [start, length, sourceStart, sourceLength] = testCase.remaining[index];
            const auto& part = *arrangement.getAudioClipAt(static_cast<int>(index));
            EXPECT_EQ(part.timelineStartTick, start);
            EXPECT_EQ(part.timelineLengthTicks, length);
            EXPECT_EQ(part.sourceStartSample, sourceStart);
            EXPECT_EQ(part.sourceLengthSamples, sourceLength);
            EXPECT_LE(part.fadeInTicks + part.fadeOutTicks, part.timelineLengthTicks);
        }
        // When the whole clip goes, its lane goes with it inside the same single revision step.
        EXPECT_EQ(arrangement.getAudioLaneCount(), testCase.remaining.empty() ? 0 : 1) << "an auto-remove lane goes when emptied";
        expectArrangementInvariants(arrangement);
    }
}

TEST_F(ArrangementAudioTest, TickOnlyCutsAlwaysRefuse)
{
    const auto clip = makeClip(0, 200, 0, 4000);
    const auto revision = arrangement.getRevision();
    std::uint64_t right = 42;
    // Tick 100 lies well inside the clip and is refused all the same: a tick alone doesn't say at
    // which source frame to cut. The calls that take both positions are the ones that cut.
    EXPECT_FALSE(arrangement.splitAudioClipAtTick(clip, 100, right));
    EXPECT_EQ(right, 0u);
    // Set again because the split above has already put it to 0.
    right = 42;
    EXPECT_FALSE(arrangement.deleteAudioClipRange(clip, 50, 100, right));
    EXPECT_EQ(right, 0u);
    EXPECT_EQ(arrangement.getRevision(), revision);
    EXPECT_EQ(arrangement.getAudioClipCount(), 1);
}

TEST_F(ArrangementAudioTest, RangeWithinAReferenceWindow)
{
    // Frames [0, 48000) span ticks [0, 192): 250 frames per tick.
    const auto clip = makeClip(0, 192, 0, 48000);
    ASSERT_TRUE(arrangement.setAudioClipFades(clip, 0, 150));
    // The new range is ticks [10, 100), and the numbers after it are the reference window that
    // fixes the ratio. The source start becomes 10 * 250 = 2500 and the source length 90 * 250 =
    // 22500. The fade-out of 150 no longer fits and is cut to 90.
    ASSERT_TRUE(arrangement.setAudioClipTimelineRangeWithinSource(clip, 10, 100, 0, 192, 0, 48000));
    EXPECT_EQ(clipRecord(clip).timelineStartTick, 10);
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, 90);
    EXPECT_EQ(clipRecord(clip).sourceStartSample, 2500);
    EXPECT_EQ(clipRecord(clip).sourceLengthSamples, 22500);
    EXPECT_EQ(clipRecord(clip).fadeOutTicks, 90);

    EXPECT_FALSE(arrangement.setAudioClipTimelineRangeWithinSource(clip, 10, 100, 0, 192, 0, 48000)) << "unchanged";
    EXPECT_FALSE(arrangement.setAudioClipTimelineRangeWithinSource(clip, 0, 193, 0, 192, 0, 48000)) << "past the window";
    EXPECT_FALSE(arrangement.setAudioClipTimelineRangeWithinSource(clip, 0, 100, 10, 192, 0, 48000)) << "before the window";
    EXPECT_FALSE(arrangement.setAudioClipTimelineRangeWithinSource(clip, 0, 192, 0, 192, 0, 96001)) << "past the asset";
    // The width of this window, from the lowest to the highest 64-bit value, doesn't fit in 64
    // bits itself. It has to be refused and not worked out with a wrapped number.
    EXPECT_FALSE(arrangement.setAudioClipTimelineRangeWithinSource(
        clip, 0, 100, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0, 48000));
    EXPECT_EQ(clipRecord(clip).timelineStartTick, 10);
}

TEST_F(ArrangementAudioTest, ReplacingTheSourceAndDuplicating)
{
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata({ 11, 1000, 44100.0, 1, {} }));
    const auto clip = makeClip(0, 200, 0, 4000);
    ASSERT_TRUE(arrangement.setAudioClipFades(clip, 100, 100));

    // Asset 11 has 1000 frames, so a window of 1001 is one too long.
    EXPECT_FALSE(arrangement.replaceAudioClipSource(clip, 11, 0, 100, 0, 1001)) << "the window passes the new asset";
    EXPECT_EQ(clipRecord(clip).audioAssetId, 10u);
    EXPECT_EQ(clipRecord(clip).fadeInTicks, 100) << "a refused replacement restores every field";
    // Moves the clip to tick 50 and halves it to 100 ticks. The fades of 100 and 100 no longer fit
    // together, and as with a length change the fade-out stays whole and the fade-in drops to 0.
    ASSERT_TRUE(arrangement.replaceAudioClipSource(clip, 11, 50, 100, 0, 1000));
    EXPECT_EQ(clipRecord(clip).fadeInTicks, 0);
    EXPECT_EQ(clipRecord(clip).fadeOutTicks, 100);

    const auto otherLane = arrangement.createAudioLane(4, false);
    // The copy takes the clip as it is now, with its clamped fades, and lands on the given lane
    // and tick. A missing lane or a negative start gives id 0.
    const auto copy = arrangement.duplicateAudioClip(clip, otherLane, 500);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(clipRecord(copy).audioLaneId, otherLane);
    EXPECT_EQ(clipRecord(copy).fadeOutTicks, 100);
    EXPECT_EQ(arrangement.duplicateAudioClip(clip, 999, 0), 0u);
    EXPECT_EQ(arrangement.duplicateAudioClip(clip, lane, -1), 0u);
}

TEST_F(ArrangementAudioTest, LanesAndTheirClips)
{
    // The second lane made, after the fixture's, hence index 1 below.
    const auto autoLane = arrangement.createAudioLane(0, true);
    EXPECT_EQ(arrangement.getAudioLaneAt(1)->audioLaneId, autoLane);
    EXPECT_EQ(arrangement.getAudioLaneAt(1)->outputRouteId, 0u) << "route 0 is allowed";
    // Made before the other clip and so given the lower id, which decides their order once both
    // start at tick 0 of the same lane.
    const auto kept = makeClip(0, 48, 0, 24000);
    const auto moving = arrangement.createAudioClip(autoLane, 10, 100, 48, 0, 24000);
    ASSERT_NE(moving, 0u);

    // Moving the auto-remove lane's last clip away removes the lane.
    ASSERT_TRUE(arrangement.moveAudioClipToLane(moving, lane, 0));
    EXPECT_EQ(arrangement.findAudioLane(autoLane), nullptr);
    EXPECT_EQ(arrangement.getAudioClipForLaneAt(lane, 0)->audioClipId, kept) << "same start: by id";
    EXPECT_EQ(arrangement.getAudioClipForLaneAt(lane, 1)->audioClipId, moving);
    // The lane went away with its last clip, so its old id is no longer a target.
    EXPECT_FALSE(arrangement.moveAudioClipToLane(moving, autoLane, 0));
    ASSERT_TRUE(arrangement.moveAudioClip(moving, 0)) << "also when unchanged";
    EXPECT_FALSE(arrangement.moveAudioClip(moving, -1));

    // The fixture already routed this lane to 3. Setting the same route is refused, unlike moving
    // a clip to the place it already has.
    EXPECT_FALSE(arrangement.setAudioLaneOutputRoute(lane, 3));
    EXPECT_TRUE(arrangement.setAudioLaneOutputRoute(lane, 5));

    // A lane without the flag stays when emptied.
    ASSERT_TRUE(arrangement.deleteAudioClip(kept));
    ASSERT_TRUE(arrangement.deleteAudioClip(moving));
    EXPECT_FALSE(arrangement.deleteAudioClip(moving));
    EXPECT_NE(arrangement.findAudioLane(lane), nullptr);

    // The lane is still usable after being emptied. It needs a clip again so that the two
    // deletions below can differ.
    makeClip(0, 48, 0, 24000);
    // The flag says whether the lane's clips may go with it. With false, a lane that still holds a
    // clip is refused and both stay; with true, the lane and its clip are removed.
    EXPECT_FALSE(arrangement.deleteAudioLane(lane, false));
    EXPECT_EQ(arrangement.getAudioClipCount(), 1);
    ASSERT_TRUE(arrangement.deleteAudioLane(lane, true));
    EXPECT_EQ(arrangement.getAudioClipCount(), 0);
    EXPECT_EQ(arrangement.getAudioLaneCount(), 0);
    EXPECT_FALSE(arrangement.deleteAudioLane(lane, true));
}
} // namespace
