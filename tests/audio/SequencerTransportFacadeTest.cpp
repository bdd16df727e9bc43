// The engine as the sequencer's facade: transport requests, the song-loop bypass, tempo,
// signature, count-in requests and the state of a new engine.
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/RecordingAudioCommandHandlers.h"

#include <gtest/gtest.h>

namespace nolk::audio::test
{
namespace
{
using nolk::test::FakeAudioDeviceSetup;
using nolk::test::FakeAudioIODevice;
using nolk::test::OfflineAudioDriver;

constexpr int blockSize = 256;
constexpr double ticksPerBlock = blockSize * 120.0 * 96.0 / (48000.0 * 60.0); // at 120 BPM

class SequencerTransportFacadeTest : public testing::Test
{
protected:
    SequencerTransportFacadeTest() { driver.start(); }

    std::unique_ptr<PadAuditionEngine> engine = makeEngine();
    FakeAudioIODevice device { FakeAudioDeviceSetup { 48000.0, blockSize, 2, 0 } };
    OfflineAudioDriver driver { *engine, device, { 2, 0, blockSize } };
};

TEST(SequencerFacadeConstruction, ANewEngineSelectsSequence1AndPostsOneRelease)
{
    auto engine = makeEngineAsConstructed();
    nolk::test::RecordingAudioCommandHandlers handlers;
    Access::setCommandHandlers(*engine, &handlers);
    ASSERT_EQ(Access::pendingCommandCount(*engine), 1u);
    Access::drainAudioCommands(*engine, true);
    EXPECT_EQ(handlers.types(), std::vector<AudioCommandType> { AudioCommandType::releaseAllSequencerVoices });

    const auto& sequences = engine->sequencerSequenceEngine();
    ASSERT_EQ(sequences.getSequenceCount(), 1);
    EXPECT_EQ(sequences.getSequenceNumberAt(0), 1);
    EXPECT_EQ(sequences.findSequence(1)->name, "SEQUENCE 1");
    EXPECT_EQ(engine->getSequencerPlaybackSequenceNumber(), 1);
    EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), SequencerPlaybackSourceKind::sequence);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 120.0);
    EXPECT_EQ(engine->getSequencerSignatureNumerator(), 4);
    EXPECT_EQ(engine->getSequencerSignatureDenominator(), 4);
    EXPECT_EQ(engine->getSequencerSongName(), "SONG");
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    EXPECT_FALSE(engine->isSequencerCountInActive());
    EXPECT_EQ(engine->sequencerPatternEngine().getPatternCount(), 0);
    EXPECT_EQ(&engine->sequencerArrangement(), &engine->getSequencerArrangement());
    Access::setCommandHandlers(*engine, nullptr);
}

TEST_F(SequencerTransportFacadeTest, RequestsReachTheTransportAtTheNextBlock)
{
    struct Case
    {
        const char* name;
        void (*request)(PadAuditionEngine&);
        bool playing;
        double startTick; // where the block after the request started
    };
    const Case cases[] = {
        { "seek then play before a block plays from the seek",
          [](PadAuditionEngine& e) { e.seekSequencerTransportToTick(500); e.playSequencerTransport(); }, true, 500 },
        { "play from a negative tick starts at 0", [](PadAuditionEngine& e) { e.playSequencerTransportFromTick(-50); },
          true, 0 },
        { "pause and seek in one block: paused at the new tick",
          [](PadAuditionEngine& e) { e.pauseSequencerTransport(); e.seekSequencerTransportToTick(900); }, false, 900 },
        { "seek and pause in one block: paused at the new tick",
          [](PadAuditionEngine& e) { e.seekSequencerTransportToTick(900); e.pauseSequencerTransport(); }, false, 900 },
        { "stop returns to 0", [](PadAuditionEngine& e) { e.stopSequencerTransport(); }, false, 0 },
        { "seek keeps playing", [](PadAuditionEngine& e) { e.seekSequencerTransportToTick(-7); }, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->playSequencerTransportFromTick(96);
        driver.renderBlock(blockSize);
        ASSERT_TRUE(engine->isSequencerTransportPlaying());

        c.request(*engine);
        EXPECT_TRUE(engine->isSequencerTransportPlaying()) << "nothing shows before the audio thread ran";
        driver.renderBlock(blockSize);
        EXPECT_EQ(engine->isSequencerTransportPlaying(), c.playing);
        EXPECT_DOUBLE_EQ(engine->getSequencerPlayheadTickExactForAudio(), c.startTick + (c.playing ? ticksPerBlock : 0.0));
        EXPECT_EQ(engine->getSequencerPlayheadTick(),
                  static_cast<std::int64_t>(c.startTick + (c.playing ? ticksPerBlock : 0.0)));
        const auto ui = engine->getSequencerTransportUiSnapshot();
        EXPECT_TRUE(ui.valid);
        EXPECT_EQ(ui.playing, c.playing);
    }
}

TEST_F(SequencerTransportFacadeTest, PlayingBeyondTheLoopEndBypassesTheLoop)
{
    // Before any custom range the loop is the empty song's one bar.
    engine->setSequencerSongLoopEnabled(true);
    EXPECT_FALSE(engine->isSequencerSongLoopRangeCustom());
    EXPECT_EQ(engine->getSequencerSongLoopStartTick(), 0);
    EXPECT_EQ(engine->getSequencerSongLoopLengthTicks(), 384);

    // A custom loop of 0..768: its end is still inside the loop.
    engine->setSequencerSongLoopRange(0, 768);
    EXPECT_EQ(engine->getSequencerSongLoopLengthTicks(), 768);
    engine->playSequencerTransportFromTick(768);
    EXPECT_FALSE(engine->isSequencerSongLoopPlaybackBypassed());
    engine->playSequencerTransportFromTick(769);
    EXPECT_TRUE(engine->isSequencerSongLoopPlaybackBypassed());
    engine->seekSequencerTransportToTick(0);
    EXPECT_FALSE(engine->isSequencerSongLoopPlaybackBypassed());
    // A length stored as 2 acts as 6.
    engine->setSequencerSongLoopRange(0, 2);
    EXPECT_EQ(engine->getSequencerSongLoopLengthTicks(), 6);
    engine->playSequencerTransportFromTick(7);
    EXPECT_TRUE(engine->isSequencerSongLoopPlaybackBypassed());

    // With the loop off nothing is bypassed.
    engine->setSequencerSongLoopEnabled(false);
    EXPECT_FALSE(engine->isSequencerSongLoopPlaybackBypassed());
}

TEST(SequencerFacadeLoop, AnEmptySongLoopsOneBar)
{
    auto engine = makeEngine();
    engine->setSequencerSongLoopEnabled(true);
    engine->playSequencerTransportFromTick(384);
    EXPECT_FALSE(engine->isSequencerSongLoopPlaybackBypassed());
    engine->playSequencerTransportFromTick(400);
    EXPECT_TRUE(engine->isSequencerSongLoopPlaybackBypassed());
}

// One audio clip over ticks 0..300 on a lane of track 7.
void addAudioClipOver300Ticks(PadAuditionEngine& engine)
{
    auto& arrangement = engine.sequencerArrangement();
    sequencer::AudioAssetMetadata metadata;
    metadata.audioAssetId = 1;
    metadata.sourceLengthSamples = 48000;
    metadata.sourceSampleRate = 48000.0;
    metadata.numChannels = 1;
    metadata.asset.packageRelativeAssetPath = "clip.wav";
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata(metadata));
    const auto lane = arrangement.createAudioLane(7, false);
    ASSERT_NE(arrangement.createAudioClip(lane, metadata.audioAssetId, 0, 300, 0, 48000), 0u);
}

TEST(SequencerFacadeLoop, TheLoopGettersReportTheLoopThatPlays)
{
    struct Case
    {
        const char* name;
        void (*setUp)(PadAuditionEngine&);
        std::int64_t start, length;
    };
    const Case cases[] = {
        { "4/4", [](PadAuditionEngine& e) { addAudioClipOver300Ticks(e); }, 0, 384 },
        { "6/8", [](PadAuditionEngine& e) { e.setSequencerSignature(6, 8); addAudioClipOver300Ticks(e); }, 0, 576 },
        { "3/4", [](PadAuditionEngine& e) { e.setSequencerSignature(3, 4); addAudioClipOver300Ticks(e); }, 0, 576 },
        { "7/8", [](PadAuditionEngine& e) { e.setSequencerSignature(7, 8); addAudioClipOver300Ticks(e); }, 0, 336 },
        { "no content", [](PadAuditionEngine&) {}, 0, 384 },
        { "a loaded range that is not custom",
          [](PadAuditionEngine& e)
          {
              ASSERT_TRUE(e.loadSequencerStateJson(
                  "{\"version\": 2, \"Transport\": {\"songLoopRangeCustom\": false, \"songLoopStartTick\": 96, "
                  "\"songLoopLengthTicks\": 768, \"signatureNumerator\": 3, \"signatureDenominator\": 4}, "
                  "\"Playback\": {}, \"PatternEngine\": {}, \"SequenceEngine\": {\"sequences\": []}, "
                  "\"Arrangement\": {}}"));
              addAudioClipOver300Ticks(e);
          },
          0, 576 },
        { "a custom range of 3 ticks plays 6", [](PadAuditionEngine& e) { e.setSequencerSongLoopRange(192, 3); }, 192, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto engine = makeEngine();
        c.setUp(*engine);
        engine->setSequencerSongLoopEnabled(true);
        EXPECT_EQ(engine->getSequencerSongLoopStartTick(), c.start);
        EXPECT_EQ(engine->getSequencerSongLoopLengthTicks(), c.length);

        // The loop's end still plays the loop; one tick later plays on past it.
        engine->playSequencerTransportFromTick(c.start + c.length);
        EXPECT_FALSE(engine->isSequencerSongLoopPlaybackBypassed());
        engine->playSequencerTransportFromTick(c.start + c.length + 1);
        EXPECT_TRUE(engine->isSequencerSongLoopPlaybackBypassed());
    }
}

TEST(SequencerFacadeSettings, TempoIsLimitedAndOnlyKnownSignaturesAreTaken)
{
    auto engine = makeEngine();
    engine->setSequencerTempoBpm(400);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 320.0);
    engine->setSequencerTempoBpm(10);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 30.0);

    EXPECT_FALSE(engine->setSequencerSignature(6, 4));
    EXPECT_EQ(engine->getSequencerSignatureNumerator(), 4);
    EXPECT_EQ(engine->getSequencerSignatureDenominator(), 4);
    EXPECT_TRUE(engine->setSequencerSignature(7, 8));
    EXPECT_EQ(engine->getSequencerSignatureNumerator(), 7);
    EXPECT_EQ(engine->getSequencerSignatureDenominator(), 8);
}

TEST_F(SequencerTransportFacadeTest, ACountInHoldsTheTransportThenPlaysFromItsTarget)
{
    engine->playSequencerTransportWithCountIn(1536);
    EXPECT_TRUE(engine->isSequencerCountInActive());
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 384);

    driver.renderBlock(blockSize);
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    EXPECT_EQ(engine->getSequencerPlayheadTick(), 1536);
    EXPECT_TRUE(engine->isSequencerCountInActive());
    EXPECT_LT(engine->getSequencerCountInRemainingTicks(), 384);

    // A seek meanwhile leaves the count-in's target alone.
    engine->seekSequencerTransportToTick(40);
    // 384 ticks at 120 BPM are 96000 samples: 375 blocks.
    for (int block = 1; block < 374; ++block)
        driver.renderBlock(blockSize);
    EXPECT_TRUE(engine->isSequencerCountInActive());
    driver.renderBlock(blockSize);
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    EXPECT_FALSE(engine->isSequencerCountInActive());
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 0);
    driver.renderBlock(blockSize);
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
    EXPECT_DOUBLE_EQ(engine->getSequencerPlayheadTickExactForAudio(), 1536 + ticksPerBlock);
}

TEST_F(SequencerTransportFacadeTest, StopDuringACountInEndsIt)
{
    engine->playSequencerTransportWithCountIn(1536);
    driver.renderBlock(blockSize);
    engine->stopSequencerTransport();
    EXPECT_FALSE(engine->isSequencerCountInActive());
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 0);
    for (int block = 0; block < 400; ++block)
        driver.renderBlock(blockSize);
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    EXPECT_FALSE(engine->isSequencerCountInActive());
    EXPECT_EQ(engine->getSequencerPlayheadTick(), 0);
}

} // namespace
} // namespace nolk::audio::test
