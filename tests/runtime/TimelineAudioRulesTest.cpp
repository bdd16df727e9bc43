// The small shared rules of timeline audio: asset and track ids, lengths in ticks and names.
#include "domain/ProjectModel.h"
#include "runtime/TimelineAudioRules.h"
#include "runtime/TimelineTrackRules.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace nolk::runtime
{
namespace
{

// The last id there can be. One more would wrap round to 0, which the id tests below expect as the
// answer when no id is left.
constexpr auto largestId = std::numeric_limits<std::uint64_t>::max();

// Leaving seconds at 0.0 describes a sample without a known duration, for which the length comes
// from the sample count divided by the rate.
domain::AudioSampleMetadata metadataOf(double rate, int channels, std::int64_t length, double seconds = 0.0)
{
    return domain::AudioSampleMetadata { rate, channels, length, seconds };
}

struct LengthCase
{
    const char* name;
    domain::AudioSampleMetadata metadata;
    double tempo;
    std::int64_t ticks;
};

// Expected ticks are seconds * BPM / 60 * 96: 2 s at 120 BPM is four beats, so 384. The result is
// rounded, then raised to 1 if it came out as 0, because 0 is kept for input that gives no length.
TEST(TimelineAudioRulesTest, LengthInTicks)
{
    // The 1.49 row is 186 / 48000 * 384 = 1.488. The 1.5 row uses 1/256 s because that is exact in
    // binary, so 384 / 256 lands precisely on the half. The rows without samples, rate or channels
    // still carry a duration of 1 s, which shows that a duration alone is not enough.
    const LengthCase cases[] = {
        { "2 s at 120 BPM is one 4/4 bar", metadataOf(44100.0, 2, 88200, 2.0), 120.0, 384 },
        { "without a duration the samples count", metadataOf(48000.0, 1, 96000), 120.0, 384 },
        { "the duration wins over the samples", metadataOf(48000.0, 1, 96000, 1.0), 120.0, 192 },
        { "1.49 ticks round to 1", metadataOf(48000.0, 1, 186), 240.0, 1 },
        { "1.5 ticks round half away from zero", metadataOf(48000.0, 1, 188, 1.0 / 256.0), 240.0, 2 },
        { "below one tick still lasts one", metadataOf(48000.0, 1, 1), 120.0, 1 },
        { "20 BPM is allowed", metadataOf(48000.0, 1, 48000), 20.0, 32 },
        { "320 BPM is allowed", metadataOf(48000.0, 1, 48000), 320.0, 512 },
        { "below 20 BPM gives no length", metadataOf(48000.0, 1, 48000), 19.99, 0 },
        { "above 320 BPM gives no length", metadataOf(48000.0, 1, 48000), 320.01, 0 },
        { "a NaN tempo gives no length", metadataOf(48000.0, 1, 48000), std::nan(""), 0 },
        { "no samples", metadataOf(48000.0, 1, 0, 1.0), 120.0, 0 },
        { "no rate", metadataOf(0.0, 1, 48000, 1.0), 120.0, 0 },
        { "no channels", metadataOf(48000.0, 0, 48000, 1.0), 120.0, 0 },
        { "an infinite duration", metadataOf(48000.0, 1, 48000, std::numeric_limits<double>::infinity()), 120.0, 0 },
        { "beyond 2^63 ticks holds at the largest value", metadataOf(48000.0, 1, 48000, 1.0e300), 120.0,
          std::numeric_limits<std::int64_t>::max() },
    };

    for (const auto& c : cases)
        EXPECT_EQ(timelineAudioLengthTicks(c.metadata, c.tempo), c.ticks) << c.name;
}

// The next id is the largest one in use plus one, so gaps are not filled: after 7 and then 3 it is
// 8, neither 4 nor the number of assets plus one.
TEST(TimelineAudioRulesTest, AssetIdsContinueFromTheLargestAndStopAtTheLast)
{
    sequencer::SequencerArrangementEngine arrangement;
    EXPECT_EQ(nextTimelineAudioAssetId(arrangement), 1u);

    sequencer::AudioAssetMetadata asset { 7, 100, 48000.0, 2, {} };
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata(asset));
    asset.audioAssetId = 3;
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata(asset));
    EXPECT_EQ(nextTimelineAudioAssetId(arrangement), 8u);

    // With the largest id taken there is no next one, and the expected 0 tells the caller so
    // instead of handing out an id that wrapped.
    asset.audioAssetId = largestId;
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata(asset));
    EXPECT_EQ(nextTimelineAudioAssetId(arrangement), 0u);
}

// Audio and instrument tracks share one sequence of ids: here the instrument track holds the last
// id, and that ends the sequence for both kinds.
TEST(TimelineAudioRulesTest, TrackIdsContinueFromTheLargestAndStopAtTheLast)
{
    auto project = domain::createDefaultDesktopProject();
    EXPECT_EQ(nextTimelineTrackId(project), 1u);

    project.addAudioTrack(defaultTimelineTrack(7, "A", domain::AudioTrackChannelMode::stereo, domain::AudioTrackKind::audio));
    project.addAudioTrack(defaultTimelineTrack(3, "B", domain::AudioTrackChannelMode::mono, domain::AudioTrackKind::audio));
    EXPECT_EQ(nextTimelineTrackId(project), 8u);

    project.addAudioTrack(defaultTimelineTrack(largestId, "C", domain::AudioTrackChannelMode::stereo,
                                               domain::AudioTrackKind::instrument));
    EXPECT_EQ(nextTimelineTrackId(project), 0u);
}

TEST(TimelineAudioRulesTest, AssetMetadataCopiesTheImportedSample)
{
    domain::AudioSampleSource source;
    source.asset = { "a-1", "assets/a-1.wav", "Loop", "wav", "hash" };
    source.metadata = metadataOf(44100.0, 2, 88200, 2.0);

    const auto metadata = timelineAudioAssetMetadata(5, source);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(metadata, (sequencer::AudioAssetMetadata { 5, 88200, 44100.0, 2, source.asset }));
}

// The name is the first of three that is not blank after trimming: the sample's display name, the
// file name without its extension, then AUDIO with the number passed in.
TEST(TimelineAudioRulesTest, ImportedTrackNames)
{
    domain::AudioSampleSource source;
    source.asset.displayName = "  Break  ";
    EXPECT_EQ(importedAudioTrackName(source, juce::File("/tmp/loop.wav"), 4), "Break");

    source.asset.displayName = "   ";
    EXPECT_EQ(importedAudioTrackName(source, juce::File("/tmp/ loop .wav"), 4), "loop");
    EXPECT_EQ(importedAudioTrackName(source, juce::File("/tmp/  .wav"), 4), "AUDIO 4");
}

// A clip counts as whole when it starts at sample 0 and has the asset's full length; otherwise
// CLIP is added to the name.
TEST(TimelineAudioRulesTest, ClipRenderAndChannelNames)
{
    sequencer::AudioAssetMetadata asset { 1, 1000, 48000.0, 2, {} };
    asset.asset.displayName = " DRUMLOOP ";
    sequencer::AudioClip whole;
    whole.sourceLengthSamples = 1000;
    // Samples 10 to 1000 reach the asset's end but miss its start, while the clip below starts at
    // 0 and lacks the last sample. Each differs from the whole in one way, so both conditions are
    // tested.
    auto late = whole;
    late.sourceStartSample = 10;
    late.sourceLengthSamples = 990;
    auto short_ = whole;
    short_.sourceLengthSamples = 999;

    EXPECT_EQ(timelineAudioClipRenderName(asset, whole), "DRUMLOOP");
    EXPECT_EQ(timelineAudioClipRenderName(asset, late), "DRUMLOOP CLIP");
    EXPECT_EQ(timelineAudioClipRenderName(asset, short_), "DRUMLOOP CLIP");
    EXPECT_EQ(timelineAudioClipChannelName(asset, whole, "L"), "DRUMLOOP L");
    EXPECT_EQ(timelineAudioClipChannelName(asset, late, "R"), "DRUMLOOP CLIP R");

    asset.asset.displayName = "Kick clip";
    EXPECT_EQ(timelineAudioClipRenderName(asset, late), "Kick clip") << "no second CLIP, whatever its case";

    // The fallback replaces a blank name before CLIP and the channel are added, so a cut clip
    // still gets both suffixes.
    asset.asset.displayName = "  ";
    EXPECT_EQ(timelineAudioClipRenderName(asset, whole), "TIMELINE AUDIO");
    EXPECT_EQ(timelineAudioClipChannelName(asset, late, "L"), "TIMELINE AUDIO CLIP L");
}

} // namespace
} // namespace nolk::runtime
