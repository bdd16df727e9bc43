/*
 * Runs a real engine with a device thread rendering two clips while the test thread keeps changing
 * what is published. Setup order matters: the routes, lanes, assets and clips exist before the
 * transport plays and the device thread starts. Each round then makes one change and waits for a
 * rendered block, so changes and rendering interleave. At the end the device thread is stopped
 * before the results and the published snapshot are examined.
 */
#include "tests/audio/MixerTestSupport.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/DeviceThread.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace nolk::audio::test
{
namespace
{

// The message thread republishes, patches, unpublishes and prunes timeline clips (freeing
// their decoded files) while a device thread renders them. The audio thread must only ever
// read whole snapshots whose audio is alive: run under the address and thread sanitizers,
// a freed or half-written slot shows as an error; here the output must stay finite.
TEST(TimelineClipHandoverConcurrency, PublishingAndFreeingWhileRenderingIsSafe)
{
    nolk::test::TemporaryFolder folder;
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(folder.file("a.wav"), 48000.0, 2, 48000));
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(folder.file("b.wav"), 44100.0, 1, 30000));

    auto engine = makeEngine();
    nolk::test::FakeAudioIODevice device({ 48000.0, 256, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    auto routing = makeRouting();
    routing->audioTrackRouteCount = 2;
    // Ids 7 and 8 are the tracks the two lanes below are created on; a clip on a track without a
    // route would not be heard.
    routing->audioTrackRoutes[0].trackId = 7;
    routing->audioTrackRoutes[1].trackId = 8;
    engine->publishMixerRoutingSnapshot(*routing, false);
    engine->setSequencerPlaybackArrangementSong();

    auto& arrangement = engine->sequencerArrangement();
    // These three arrays run in parallel and repeat the rates and lengths the two files were
    // written with, so they must be changed together with them.
    const juce::String names[] = { "a.wav", "b.wav" };
    const double rates[] = { 48000.0, 44100.0 };
    const std::int64_t lengths[] = { 48000, 30000 };
    const std::uint64_t lanes[] = { arrangement.createAudioLane(7, false), arrangement.createAudioLane(8, false) };
    std::uint64_t clips[2] {};
    for (int index = 0; index < 2; ++index)
    {
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = static_cast<std::uint64_t>(index + 1);
        metadata.sourceLengthSamples = lengths[index];
        metadata.sourceSampleRate = rates[index];
        metadata.numChannels = index == 0 ? 2 : 1;
        metadata.asset.packageRelativeAssetPath = names[index].toStdString();
        ASSERT_TRUE(arrangement.registerAudioAssetMetadata(metadata));
        clips[index] = arrangement.createAudioClip(lanes[index], metadata.audioAssetId, 0, 768, 0, lengths[index]);
        ASSERT_NE(clips[index], 0u);
    }
    const TimelineAudioFileResolver resolver = [&folder](const domain::AudioAssetReference& reference) {
        return folder.file(reference.packageRelativeAssetPath);
    };
    // The short loop keeps returning to the start of both clips, so wraps can fall between or
    // beside the changes below.
    engine->setSequencerSongLoopRange(0, 96);
    engine->setSequencerSongLoopEnabled(true);
    engine->playSequencerTransportFromTick(0);

    driver.start();
    // Set on the device thread and read on the test thread, hence atomic.
    std::atomic<bool> nonFinite { false };
    nolk::test::DeviceThread audioThread(driver, 256, [&] {
        for (int channel = 0; channel < 2; ++channel)
            for (int index = 0; index < 256; ++index)
                if (! std::isfinite(driver.output().getSample(channel, index)))
                    nonFinite.store(true);
    });

    // Every change meets at least one block.
    for (int round = 0; round < 150; ++round)
    {
        // The 150 rounds run each change 30 times. A publication comes first in each group of
        // five, so the gain and solo patches have clips to work on.
        switch (round % 5)
        {
            case 0: engine->publishTimelineAudioClipSnapshot(resolver); break;
            case 1: engine->setTimelineAudioClipGainDbForPlayback(clips[0], -6.0f); break;
            // Rounds 2, 7, 12 and so on alternate between even and odd, so the solo switches
            // between the two clips.
            case 2: engine->soloTimelineAudioClipForPlayback(clips[round % 2]); break;
            case 3: engine->publishTimelineAudioClipSnapshot({}); break; // frees every decoded file
            // Round 4 turns the loop on, round 9 turns it off, and so on in turn.
            case 4: engine->setSequencerSongLoopEnabled(round % 2 == 0); break;
        }
        ASSERT_TRUE(audioThread.waitForBlocks(1));
    }
    // Round 148 published without files, so the clips have to be published once more. The count of
    // 2 below then also shows that the solos and empty publications changed only snapshots, never
    // the arrangement.
    engine->publishTimelineAudioClipSnapshot(resolver);
    ASSERT_TRUE(audioThread.waitForBlocks(2));
    audioThread.stop();
    driver.stop();

    EXPECT_FALSE(nonFinite.load());
    const auto published = Access::publishedTimelineClips(*engine);
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->clipCount, 2);
}

} // namespace
} // namespace nolk::audio::test
