/*
 * Checks the free functions that build a pad's new sample source after an audio edit, with no
 * session, file or job involved. Each test combines a captured pad source with the source of the
 * freshly imported result: the import supplies the new asset, the captured pad its display name.
 * Regions, loop points and cues are fractions of the sample length, so an edit that changes which
 * audio remains must also move them. The expected values follow from turning a fraction into a
 * frame, shifting it, and dividing by the new length.
 */
#include "runtime/PadSampleEditComposition.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::runtime
{
namespace
{

// Positions are written by index into slots that already exist, and cueCount marks how many of
// them are valid, so the list must not be longer than the slots.
domain::ChopCuePoints cuesAt(std::vector<double> positions, domain::ChopCreationMode mode = domain::ChopCreationMode::split)
{
    domain::ChopCuePoints cues;
    for (std::size_t i = 0; i < positions.size(); ++i)
        cues.cuePositionsNormalized[i] = positions[i];
    cues.cueCount = static_cast<std::int32_t>(positions.size());
    cues.creationMode = mode;
    return cues;
}

std::vector<double> positionsOf(const domain::ChopCuePoints& cues)
{
    // Slots past cueCount are left out because they do not belong to the cue set.
    return { cues.cuePositionsNormalized.begin(), cues.cuePositionsNormalized.begin() + cues.cueCount };
}

// A looped, analysed and chopped pad of 40000 frames at 40 kHz playing 0.25..0.75.
domain::AudioSampleSource capturedPad()
{
    domain::AudioSampleSource source;
    source.asset = { "old-id", "assets/old-id.wav", "Kick Loop", "wav", "old-hash" };
    source.metadata = { 40000.0, 2, 40000, 1.0 };
    source.playback.region = { 0.25, 0.75 };
    source.playback.loop = { true, 0.3, 0.7, 0.01, 0.7 };
    source.playback.reverse = true;
    domain::AudioSampleAnalysis analysis;
    analysis.bpm = 120.0;
    analysis.analysisVersion = 1;
    source.analysis = analysis;
    source.chop = cuesAt({ 0.0, 0.25, 0.5, 0.75 });
    return source;
}

// The id and the display name differ from those in capturedPad, so a check on either shows which
// of the two sources the result took it from.
domain::AudioSampleSource importedOf(std::int64_t frames)
{
    domain::AudioSampleSource source;
    source.asset = { "new-id", "assets/new-id.wav", "tmp1234.wav", "wav", "" };
    source.metadata = { 40000.0, 2, frames, static_cast<double>(frames) / 40000.0 };
    return source;
}

TEST(PadSampleEditCompositionTest, TruncateKeepsOnlyTheRegionWithTheLoopRescaledIntoIt)
{
    const auto captured = capturedPad();
    const auto edited = composeTruncatedSource(captured, importedOf(20000));

    EXPECT_EQ(edited.asset.assetId, "new-id");
    EXPECT_EQ(edited.asset.displayName, "Kick Loop");
    EXPECT_EQ(edited.metadata.lengthInSamples, 20000);
    EXPECT_EQ(edited.playback.region, (domain::SampleRegion { 0.0, 1.0 }));
    EXPECT_TRUE(edited.playback.loop.loopActive);
    // The region starts at 0.25 and is 0.5 wide, so the loop start becomes (0.3 - 0.25) / 0.5 =
    // 0.1 and the end (0.7 - 0.25) / 0.5 = 0.9.
    EXPECT_NEAR(edited.playback.loop.loopStartNormalized, 0.1, 1e-12);
    EXPECT_NEAR(edited.playback.loop.loopEndNormalized, 0.9, 1e-12);
    EXPECT_TRUE(edited.playback.reverse);
    // Truncating discards the cues, whereas stretching maps them into the region.
    EXPECT_EQ(edited.chop.cueCount, 0);
    EXPECT_FALSE(edited.analysis.has_value());
}

TEST(PadSampleEditCompositionTest, NormalizeKeepsEverythingButTheAnalysis)
{
    const auto captured = capturedPad();
    const auto edited = composeNormalizedSource(captured, importedOf(40000));

    EXPECT_EQ(edited.asset.assetId, "new-id");
    EXPECT_EQ(edited.asset.displayName, "Kick Loop");
    // The length stays at 40000 frames, so the old fractions still point at the same audio and
    // need no rescaling.
    EXPECT_EQ(edited.playback, captured.playback);
    EXPECT_EQ(edited.chop, captured.chop);
    EXPECT_FALSE(edited.analysis.has_value());
}

TEST(PadSampleEditCompositionTest, RemoveMovesTheLoopThroughTheCut)
{
    struct Case
    {
        const char* name;
        domain::LoopSettings loop;
        PadSampleRange removed;
        domain::LoopSettings expected;
    };
    // 30000 frames; the middle third 10000..20000 goes, leaving 20000.
    const Case cases[] = {
        { "around the cut", { true, 0.2, 0.9, 0.0, 0.95 }, { 10000, 20000 }, { true, 0.3, 0.85, 0.0, 0.925 } },
        { "inside the cut", { true, 0.4, 0.6, 0.05, 0.6 }, { 10000, 20000 }, { false, 0.0, 1.0, 0.0, 1.0 } },
        { "before the cut", { true, 0.1, 0.2, 0.0, 0.3 }, { 10000, 20000 }, { true, 0.15, 0.3, 0.0, 0.45 } },
        { "nothing removed", { true, 0.1, 0.2, 0.0, 0.3 }, { 10000, 10000 }, { true, 0.1, 0.2, 0.0, 0.3 } },
    };
    // Around the cut, 0.9 is frame 27000, which moves back by 10000 to 17000 of 20000, or 0.85;
    // the start at frame 6000 stays and becomes 0.3. A loop wholly inside the cut has no audio
    // left, so it is switched off and its points return to 0 and 1 with no crossfade.
    for (const auto& c : cases)
    {
        const auto loop = remapLoopAfterCut(c.loop, 30000, c.removed, 0.5);
        EXPECT_EQ(loop.loopActive, c.expected.loopActive) << c.name;
        EXPECT_NEAR(loop.loopStartNormalized, c.expected.loopStartNormalized, 1e-12) << c.name;
        EXPECT_NEAR(loop.loopEndNormalized, c.expected.loopEndNormalized, 1e-12) << c.name;
        EXPECT_NEAR(loop.loopReleaseNormalized, c.expected.loopReleaseNormalized, 1e-12) << c.name;
        EXPECT_EQ(loop.crossfadeSeconds, c.expected.crossfadeSeconds) << c.name;
    }
}

TEST(PadSampleEditCompositionTest, RemoveKeepsCuesOnTheirAudioAndDropsTheAnalysis)
{
    auto captured = capturedPad();
    captured.metadata.lengthInSamples = 44100;
    captured.playback.region = { 0.4, 0.6 };
    // These are the frames of the region 0.4..0.6 in 44100, so 8820 frames go and 35280 stay.
    const PadSampleRange removed { 17640, 26460 };

    const auto edited = composeRemovedSource(captured, importedOf(35280), removed);

    // Cue 0.25 is frame 11025, and 11025 / 35280 = 0.3125. Cue 0.5 is frame 22050, inside the cut,
    // and is dropped. Cue 0.75 is frame 33075, which moves to 24255 and gives 0.6875.
    EXPECT_EQ(positionsOf(edited.chop), (std::vector<double> { 0.0, 0.3125, 0.6875 }));
    EXPECT_EQ(edited.chop.creationMode, domain::ChopCreationMode::split);
    EXPECT_EQ(edited.playback.region, (domain::SampleRegion { 0.0, 1.0 }));
    EXPECT_FALSE(edited.analysis.has_value());
    EXPECT_EQ(edited.asset.displayName, "Kick Loop");
    EXPECT_EQ(edited.metadata.lengthInSamples, 35280);
}

TEST(PadSampleEditCompositionTest, CuesAtTheCutAndBehindIt)
{
    // A cue on the first removed frame goes with its audio; one on the first kept frame after
    // the cut lands where the cut was.
    const auto cues = remapChopCuesAfterCut(cuesAt({ 0.0, 0.25, 0.5 }), 1000, { 250, 500 });
    // Frame 500 moves back by 250 and lands on frame 250 of the remaining 750.
    EXPECT_EQ(positionsOf(cues), (std::vector<double> { 0.0, 0.25 / 0.75 }));
    // An empty cue set stays empty; no first cue at 0 is made up for it.
    EXPECT_EQ(remapChopCuesAfterCut(domain::ChopCuePoints {}, 1000, { 250, 500 }).cueCount, 0);
}

TEST(PadSampleEditCompositionTest, StretchMapsCuesAndLoopIntoTheRegion)
{
    auto captured = capturedPad();
    captured.chop = cuesAt({ 0.0, 0.3, 0.5, 0.8 });
    const auto edited = composeStretchedSource(captured, importedOf(30000));

    // 0 lies before the region and 0.8 after it; the first cue is always at 0.
    ASSERT_EQ(edited.chop.cueCount, 3);
    EXPECT_EQ(edited.chop.cuePositionsNormalized[0], 0.0);
    // Cue 0.3 becomes (0.3 - 0.25) / 0.5 = 0.1. The imported length of 30000 frames plays no part,
    // since stretching the whole region leaves the fractions alone.
    EXPECT_NEAR(edited.chop.cuePositionsNormalized[1], 0.1, 1e-12);
    EXPECT_NEAR(edited.chop.cuePositionsNormalized[2], 0.5, 1e-12);
    EXPECT_EQ(edited.playback.region, (domain::SampleRegion { 0.0, 1.0 }));
    EXPECT_NEAR(edited.playback.loop.loopStartNormalized, 0.1, 1e-12);
    EXPECT_NEAR(edited.playback.loop.loopEndNormalized, 0.9, 1e-12);
    EXPECT_FALSE(edited.analysis.has_value());
    EXPECT_EQ(edited.asset.displayName, "Kick Loop");
    EXPECT_TRUE(edited.playback.reverse);
}

TEST(PadSampleEditCompositionTest, ResampleTakesTheImportersSourceWithThePadsName)
{
    auto imported = importedOf(5000);
    // A region unlike the captured 0.25..0.75 shows that the playback settings come from the
    // import and not from the pad.
    imported.playback.region = { 0.1, 0.9 };
    const auto edited = composeResampledSource(capturedPad(), imported);
    auto expected = imported;
    expected.asset.displayName = "Kick Loop";
    EXPECT_EQ(edited, expected);
}

} // namespace
} // namespace nolk::runtime
