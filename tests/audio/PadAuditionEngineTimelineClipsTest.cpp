/*
 * Runs timeline audio clips from arrangement to track bus and checks which samples come out. A
 * test writes ramp files into a temporary folder, registers them as assets, places clips on the
 * fixture's lane and calls publish(), which hands the engine a snapshot and a resolver from
 * package path to file. It then starts the song transport and renders blocks on the calling
 * thread. Because a ramp sample encodes its own frame index, the bus shows which source frame was
 * played. Clip edits reach playback only at the next publish(), while the ForPlayback setters
 * patch the published snapshot directly.
 */
#include "tests/audio/MixerTestSupport.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::audio::test
{
namespace
{

using nolk::test::GeneratedSampleFiles;

constexpr std::uint64_t trackId = 7;
constexpr int clipBlockSize = 512;
// One frame of position error changes a sample by 1e-5, so the 1e-6 tolerances used below catch a
// tenth of a frame. Frame 0 is 0.0 and cannot be told from silence; only later frames prove that a
// clip is heard.
constexpr float rampStep = 1e-5f;

// Generated clip files played through an engine on a fake device whose first track route is
// track 7, with the song as playback source. The track bus is read after each block: it holds
// exactly what the clips rendered.
class EngineTimelineClipsTest : public ::testing::Test
{
protected:
    explicit EngineTimelineClipsTest(double deviceRate = 48000.0)
        : engine(makeEngine()),
          device(nolk::test::FakeAudioDeviceSetup { deviceRate, clipBlockSize, 2, 0 }),
          driver(*engine, device, { 2, 0, clipBlockSize })
    {
        // The single route sits at index 0, which is why the tests read trackBus(0) and
        // trackBusHasSignal[0] for track 7. The lane made at the end carries the same track id;
        // with another id its clips would have no route to this bus.
        auto routing = makeRouting();
        routing->audioTrackRouteCount = 1;
        routing->audioTrackRoutes[0].trackId = trackId;
        engine->publishMixerRoutingSnapshot(*routing, false);
        engine->setSequencerPlaybackArrangementSong();
        driver.start();
        lane = arrangement().createAudioLane(trackId, false);
    }

    sequencer::SequencerArrangementEngine& arrangement() { return engine->sequencerArrangement(); }

    // A 32-bit float WAV whose every sample is its frame index times rampStep.
    std::uint64_t addRampAsset(const juce::String& name, double fileRate, std::int64_t frames, int channels = 1)
    {
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = fileRate;
        audio.numChannels = channels;
        audio.numFrames = frames;
        // Float samples are needed because long ramps pass full scale: frame 250000 is 2.5, which
        // an integer format could not hold.
        audio.bitsPerSample = 32;
        audio.sample = [](int, std::int64_t frame) { return static_cast<float>(frame) * rampStep; };
        // EXPECT rather than ASSERT, here and in the other helpers that return a value, since a
        // fatal assertion can only return from a void function. A failure is recorded and the
        // helper goes on.
        EXPECT_TRUE(folder.file("assets").createDirectory().wasOk());
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(folder.file("assets/" + name), audio));
        return registerAsset(name, fileRate, frames, channels);
    }

    // Registers metadata without looking at the disk, so a test can describe a file that is absent
    // or that contradicts its description. Ids count up from 1.
    std::uint64_t registerAsset(const juce::String& name, double fileRate, std::int64_t frames, int channels = 1)
    {
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = ++lastAssetId;
        metadata.sourceLengthSamples = frames;
        metadata.sourceSampleRate = fileRate;
        metadata.numChannels = channels;
        // A path inside the package, as a loaded state must name it.
        metadata.asset.packageRelativeAssetPath = "assets/" + name.toStdString();
        EXPECT_TRUE(arrangement().registerAudioAssetMetadata(metadata));
        return metadata.audioAssetId;
    }

    // Start and length are in ticks, sourceLength in frames of the file, read from source frame 0.
    // At 120 BPM and 48 kHz a tick is 250 frames, so 384 ticks last 96000 frames. An id of 0 means
    // the arrangement made no clip.
    std::uint64_t addClip(std::uint64_t asset, std::int64_t start, std::int64_t length, std::int64_t sourceLength)
    {
        const auto id = arrangement().createAudioClip(lane, asset, start, length, 0, sourceLength);
        EXPECT_NE(id, 0u);
        return id;
    }

    void publish() { engine->publishTimelineAudioClipSnapshot(resolver); }

    // Gives the ids in snapshot order. No snapshot and a snapshot without clips both come back as
    // an empty list.
    std::vector<std::uint64_t> publishedIds()
    {
        std::vector<std::uint64_t> ids;
        const auto snapshot = Access::publishedTimelineClips(*engine);
        if (snapshot != nullptr)
            for (int index = 0; index < snapshot->clipCount; ++index)
                ids.push_back(snapshot->clips[static_cast<std::size_t>(index)].audioClipId);
        return ids;
    }

    // Renders blocks and returns what track 7's bus received, channel 0.
    std::vector<float> renderTrack(int blocks)
    {
        std::vector<float> samples;
        for (int block = 0; block < blocks; ++block)
        {
            driver.renderBlock(clipBlockSize);
            const auto& bus = Access::buses(*engine).trackBus(0);
            // The bus samples count only when the flag says the track was fed in this block;
            // otherwise zeros are stored, which keeps index n at n frames after the call began. A
            // further call carries on from where the transport stands.
            const bool fed = Access::buses(*engine).trackBusHasSignal[0] != 0;
            for (int index = 0; index < clipBlockSize; ++index)
                samples.push_back(fed ? bus.getSample(0, index) : 0.0f);
        }
        return samples;
    }

    // The driver is built from the engine and the device, so it is declared after them and
    // destroyed before them. The folder comes first and therefore outlives everything that may
    // read its files.
    nolk::test::TemporaryFolder folder;
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    std::uint64_t lane { 0 };
    std::uint64_t lastAssetId { 0 };
    TimelineAudioFileResolver resolver = [this](const domain::AudioAssetReference& reference) {
        return folder.file(reference.packageRelativeAssetPath);
    };
};

TEST_F(EngineTimelineClipsTest, PublishesThePlayableClipsAndDecodesEachFileOnce)
{
    // Has to come before the crafted file, as addRampAsset creates the assets folder that file is
    // written to.
    const auto good = addRampAsset("good.wav", 48000.0, 48000);
    // A header announcing 2^31 frames with no audio after it.
    nolk::test::GeneratedAudio craftedAudio;
    craftedAudio.numFrames = 0;
    craftedAudio.bitsPerSample = 32;
    ASSERT_TRUE(GeneratedSampleFiles::writeWavDeclaringFrames(folder.file("assets/crafted.wav"), craftedAudio, 2147483647u));
    const auto crafted = registerAsset("crafted.wav", 44100.0, 100, 2);
    const auto missing = registerAsset("missing.wav", 48000.0, 1000);

    const auto first = addClip(good, 0, 384, 48000);
    addClip(crafted, 400, 384, 100);
    const auto muted = addClip(good, 800, 384, 48000);
    ASSERT_TRUE(arrangement().setAudioClipMuted(muted, true));
    addClip(missing, 1200, 384, 1000);
    const auto last = addClip(good, 1600, 384, 24000);

    publish();
    EXPECT_EQ(publishedIds(), (std::vector<std::uint64_t> { first, last }));
    const auto decodes = Access::timelineAssetCache(*engine).decodeCount();
    EXPECT_EQ(Access::timelineAssetCache(*engine).size(), 1u);

    // The good clips play although one file lies about its length.
    engine->playSequencerTransportFromTick(0);
    const auto samples = renderTrack(4);
    EXPECT_FLOAT_EQ(samples[1000], 1000 * rampStep);

    // Republishing reads the good file not again (only the refused one is tried once more);
    // a clip that goes takes its file out of the cache.
    publish();
    EXPECT_EQ(Access::timelineAssetCache(*engine).decodeCount(), decodes + 1);
    ASSERT_TRUE(arrangement().deleteAudioClip(first));
    ASSERT_TRUE(arrangement().deleteAudioClip(last));
    publish();
    EXPECT_TRUE(publishedIds().empty());
    // The muted clip at tick 800 is still in the arrangement and still names good.wav, so a muted
    // clip does not keep its file cached.
    EXPECT_EQ(Access::timelineAssetCache(*engine).size(), 0u);
}

TEST_F(EngineTimelineClipsTest, StateLoadClearAndAnEmptyResolverUnpublishAndEmptyTheCache)
{
    const auto asset = addRampAsset("a.wav", 48000.0, 48000);
    addClip(asset, 0, 384, 48000);

    // Publishes afresh before each action, so every round starts with one clip and a filled cache,
    // and the final check cannot pass on what an earlier round left behind.
    const auto unpublishedAfter = [this](const std::function<void()>& action) {
        publish();
        EXPECT_EQ(publishedIds().size(), 1u);
        action();
        return Access::publishedTimelineClips(*engine) == nullptr && Access::timelineAssetCache(*engine).size() == 0;
    };
    // Saved once the clip exists: the round after the load publishes again and expects to find
    // that clip in the restored state.
    const auto state = engine->saveSequencerState();
    EXPECT_TRUE(unpublishedAfter([this] { engine->publishTimelineAudioClipSnapshot({}); }));
    EXPECT_TRUE(unpublishedAfter([this, &state] { ASSERT_TRUE(engine->loadSequencerState(state)); }));
    EXPECT_TRUE(unpublishedAfter([this] { engine->clearSequencerState(); }));
}

TEST_F(EngineTimelineClipsTest, PlaysFromTheTransportTicksAndRestartsMidWayAfterASeek)
{
    const auto asset = addRampAsset("a.wav", 48000.0, 96000);
    addClip(asset, 0, 384, 96000);
    publish();
    engine->playSequencerTransportFromTick(0);
    auto samples = renderTrack(4);
    // A stride of 97 shares no factor with the block size of 512, so the checked positions fall at
    // varying offsets within the blocks.
    for (int index = 0; index < 2048; index += 97)
        ASSERT_NEAR(samples[static_cast<std::size_t>(index)], index * rampStep, 1e-6f) << index;

    // Tick 200 is 50000 samples into the clip at 120 BPM.
    engine->seekSequencerTransportToTick(200);
    samples = renderTrack(2);
    EXPECT_NEAR(samples[0], 50000 * rampStep, 1e-6f);
    EXPECT_NEAR(samples[1000], 51000 * rampStep, 1e-6f);
    EXPECT_EQ(Access::activeTimelineClipStates(*engine), 1);

    // Without the song as source the clips are silent and forget where they were.
    engine->setSequencerPlaybackSequenceNumber(1);
    samples = renderTrack(2);
    // The ramp never goes below zero, so a maximum of zero means that the whole stretch is silent.
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 0.0f);
    EXPECT_EQ(Access::activeTimelineClipStates(*engine), 0);
}

TEST_F(EngineTimelineClipsTest, LoopPassReplaysTheLoopedPartOfTheClip)
{
    const auto asset = addRampAsset("a.wav", 48000.0, 384000);
    addClip(asset, 0, 1536, 384000);
    // The second argument is a length, not an end: the loop runs from tick 384 to 1152. Tick 1200
    // lies 48 past that end and wraps to 384 + 48 = 432.
    engine->setSequencerSongLoopRange(384, 768);
    engine->setSequencerSongLoopEnabled(true);
    publish();
    const auto snapshot = Access::publishedTimelineClips(*engine);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->loopStartTick, 384);
    EXPECT_EQ(snapshot->loopLengthTicks, 768);
    EXPECT_TRUE(snapshot->loopEnabled);

    // From tick 1000 (inside the loop, so it is in effect), 50000 samples on is tick 1200: in
    // pass 1, at the clip's tick 432, source sample 108000.
    engine->playSequencerTransportFromTick(1000);
    // 100 blocks give 51200 samples, just enough to reach index 50000.
    const auto samples = renderTrack(100);
    EXPECT_NEAR(samples[0], 250000 * rampStep, 1e-5f);
    EXPECT_NEAR(samples[50000], 108000 * rampStep, 1e-5f);
}

TEST_F(EngineTimelineClipsTest, AutomaticLoopRoundsTheSongEndToWholeBars)
{
    const auto asset = addRampAsset("a.wav", 48000.0, 48000);
    addClip(asset, 0, 300, 48000);
    engine->setSequencerSongLoopEnabled(true);

    struct Case
    {
        int numerator;
        int denominator;
        std::int64_t loopLength;
    };
    // A whole note is 384 ticks, so a 6/8 bar is 6 * 48 = 288. The clip ends at tick 300 and needs
    // two such bars, 576; 3/4 gives the same. One bar of 4/4 (384) or 7/8 (336) already covers it.
    const Case cases[] = { { 6, 8, 576 }, { 4, 4, 384 }, { 3, 4, 576 }, { 7, 8, 336 } };
    for (const auto& testCase : cases)
    {
        ASSERT_TRUE(engine->setSequencerSignature(testCase.numerator, testCase.denominator));
        publish();
        const auto snapshot = Access::publishedTimelineClips(*engine);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->loopLengthTicks, testCase.loopLength) << testCase.numerator << "/" << testCase.denominator;
        EXPECT_TRUE(snapshot->loopEnabled);
    }
}

TEST_F(EngineTimelineClipsTest, ListeningPatches)
{
    const auto asset = addRampAsset("a.wav", 48000.0, 96000);
    EXPECT_FALSE(engine->soloTimelineAudioClipForPlayback(1)); // nothing published yet
    const auto first = addClip(asset, 0, 384, 96000);
    const auto second = addClip(asset, 0, 384, 96000);
    // Switched on so that the solo has a loop to turn off and the last publication one to bring
    // back.
    engine->setSequencerSongLoopEnabled(true);
    publish();

    EXPECT_FALSE(engine->setTimelineAudioClipGainDbForPlayback(first, 24.5f));
    // Refused because the fades overlap: 300 + 100 is more than the clip's 384 ticks. The 96 + 96
    // used further down fits.
    EXPECT_FALSE(engine->setTimelineAudioClipFadesForPlayback(first, 300, 100));
    EXPECT_FALSE(engine->soloTimelineAudioClipForPlayback(999));
    auto snapshot = Access::publishedTimelineClips(*engine);
    EXPECT_EQ(snapshot->clips[0].gain, 1.0f);
    EXPECT_EQ(snapshot->clips[0].fadeInTicks, 0);

    // -96 dB is silent, -95.9 dB audible.
    ASSERT_TRUE(engine->setTimelineAudioClipGainDbForPlayback(first, -96.0f));
    ASSERT_TRUE(engine->setTimelineAudioClipGainDbForPlayback(second, -96.0f));
    engine->playSequencerTransportFromTick(0);
    auto samples = renderTrack(2);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 0.0f);
    // The first clip stays at -96 dB, so whatever is heard now comes from the second. Its gain is
    // about 1.6e-5, which leaves samples tiny but above zero, hence the comparison with exactly 0.
    ASSERT_TRUE(engine->setTimelineAudioClipGainDbForPlayback(second, -95.9f));
    samples = renderTrack(2);
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 0.0f);

    ASSERT_TRUE(engine->setTimelineAudioClipFadesForPlayback(second, 96, 96));
    ASSERT_TRUE(engine->soloTimelineAudioClipForPlayback(second));
    snapshot = Access::publishedTimelineClips(*engine);
    EXPECT_EQ(snapshot->clipCount, 1);
    EXPECT_EQ(snapshot->clips[0].audioClipId, second);
    EXPECT_EQ(snapshot->clips[0].fadeInTicks, 96);
    EXPECT_FALSE(snapshot->loopEnabled);
    EXPECT_TRUE(engine->timelineAudioClipExistsInSnapshot(*snapshot, second));
    EXPECT_FALSE(engine->timelineAudioClipExistsInSnapshot(*snapshot, first));

    // Until the next publication.
    publish();
    EXPECT_EQ(publishedIds(), (std::vector<std::uint64_t> { first, second }));
    EXPECT_TRUE(Access::publishedTimelineClips(*engine)->loopEnabled);
}

// TEST_F default-constructs its fixture, so another device rate needs a class of its own.
class EngineTimelineClipsAt44100Test : public EngineTimelineClipsTest
{
protected:
    EngineTimelineClipsAt44100Test() : EngineTimelineClipsTest(44100.0) {}
};

TEST_F(EngineTimelineClipsAt44100Test, A48kClipKeepsItsPitchOnA44kDevice)
{
    const auto asset = addRampAsset("a.wav", 48000.0, 96000);
    addClip(asset, 0, 384, 96000);
    publish();
    engine->playSequencerTransportFromTick(0);
    const auto samples = renderTrack(8);
    // Output frame n reads source position n * 48000 / 44100, for example 101 reads 109.93.
    // Interpolating linearly between two ramp samples gives the exact value there, so fractional
    // positions can be checked too.
    for (int index = 0; index < 4096; index += 101)
        ASSERT_NEAR(samples[static_cast<std::size_t>(index)], index * 48000.0 / 44100.0 * rampStep, 1e-6) << index;
}

TEST_F(EngineTimelineClipsAt44100Test, AClipThatEndsWithABlockLeavesNothingInTheNextOne)
{
    // 384 ticks are 88200 frames: 172 blocks of 512 and one of 136 end exactly with the clip.
    const auto asset = addRampAsset("a.wav", 44100.0, 88200);
    addClip(asset, 0, 384, 88200);
    publish();
    engine->playSequencerTransportFromTick(0);
    driver.renderBlocks(172, clipBlockSize);
    driver.renderBlock(136);
    const auto& bus = Access::buses(*engine).trackBus(0);
    // Read before the next render reuses the bus. Index 135 is the last of the 136 frames and
    // holds the clip's final source frame, 88199.
    EXPECT_NEAR(bus.getSample(0, 135), 88199 * rampStep, 1e-6f);

    driver.renderBlock(clipBlockSize);
    const bool fed = Access::buses(*engine).trackBusHasSignal[0] != 0;
    EXPECT_TRUE(! fed || bus.getMagnitude(0, 0, clipBlockSize) == 0.0f) << "the last frame was played twice";
    EXPECT_EQ(Access::activeTimelineClipStates(*engine), 0);
}

} // namespace
} // namespace nolk::audio::test
