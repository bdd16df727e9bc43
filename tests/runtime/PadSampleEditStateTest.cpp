/*
 * Tests the per-pad bookkeeping for sample edits: which pads have a running job, the one undo copy
 * kept for each pad, and a counter that outdates earlier region snap requests. The state object is
 * used directly, without a session or threads.
 */
#include "runtime/PadSampleEditState.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{
// The path doubles as the asset id, so a single string identifies a copy in the checks.
domain::AudioSampleSource sampleAt(const std::string& path)
{
    domain::AudioSampleSource sample;
    sample.asset.assetId = path;
    sample.asset.packageRelativeAssetPath = path;
    return sample;
}
} // namespace

TEST(PadSampleEditState, KeepsOneUndoCopyPerPadAndGivesItBackOnce)
{
    PadSampleEditState state;
    const domain::PadTrackId pad { domain::GroupId { 1 }, 2 };
    const domain::PadTrackId other { domain::GroupId { 3 }, 4 };

    state.keepUndoCopy(pad, sampleAt("assets/first.wav"));
    state.keepUndoCopy(pad, sampleAt("assets/second.wav"));
    state.keepUndoCopy(other, sampleAt("assets/other.wav"));
    EXPECT_EQ(state.undoCopyAssetPaths().size(), 2u) << "a newer edit replaces the pad's copy";

    const auto taken = state.takeUndoCopy(pad);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->asset.packageRelativeAssetPath, "assets/second.wav");
    EXPECT_FALSE(state.hasUndoCopy(pad));
    // Taking the copy also removes it, so a second undo finds nothing, while the other pad's copy
    // stays.
    EXPECT_FALSE(state.takeUndoCopy(pad).has_value());
    EXPECT_EQ(state.undoCopyAssetPaths(), std::vector<std::string> { "assets/other.wav" });
}

TEST(PadSampleEditState, AReplacedProjectForgetsRunningPadsAndUndoCopiesButKeepsItsServices)
{
    PadSampleEditState state;
    const domain::PadTrackId pad { domain::GroupId { 1 }, 1 };
    state.jobStarted(pad);
    state.keepUndoCopy(pad, sampleAt("assets/kept.wav"));
    EXPECT_TRUE(state.isInProgress(pad));
    EXPECT_TRUE(state.anyInProgress());

    // Only what belongs to pads is cleared; the job body and the audio reader must remain usable
    // for the next project.
    state.forgetPads();

    EXPECT_FALSE(state.anyInProgress());
    EXPECT_FALSE(state.hasUndoCopy(pad));
    EXPECT_NE(state.body(), nullptr);
    EXPECT_TRUE(static_cast<bool>(state.analysisAudioReader()));
}

TEST(PadSampleEditState, EachRegionSnapRequestMakesTheEarlierOnesStale)
{
    PadSampleEditState state;
    const auto first = state.advanceRegionSnapGeneration();
    const auto second = state.advanceRegionSnapGeneration();
    EXPECT_NE(first, second);
    // A request is current only while its number equals this one, so first is now stale.
    EXPECT_EQ(state.regionSnapGeneration(), second);
}

} // namespace nolk::runtime
