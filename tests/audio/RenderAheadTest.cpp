// The render-ahead worker as the device callback sees it: when it engages, what a live hit,
// a seek or a stop does to it, and the FIFO between them.
#include "tests/audio/RenderAheadEngineFixture.h"

#include <gtest/gtest.h>

namespace nolk::audio::test
{
namespace
{

TEST_F(RenderAheadEngineTest, EngagesWhileAPatternPlaysAndTheCallbackPlaysTheWorkersBlocks)
{
    startDevice(256, 2048);
    playPattern();
    ASSERT_TRUE(renderUntilEngaged());
    const auto underrunsAtEngage = underruns();
    EXPECT_LE(underrunsAtEngage, 1u);

    float loudest = 0.0f;
    for (int block = 0; block < 160; ++block)
    {
        renderPaced();
        ASSERT_TRUE(Access::renderAheadEngaged(*engine)) << "block " << block;
        loudest = std::max(loudest, outputPeak());
    }
    EXPECT_GE(consumed(), 150u);
    EXPECT_GT(rendered(), 15u);
    EXPECT_EQ(underruns(), underrunsAtEngage); // the worker keeps ahead once engaged
    EXPECT_GT(loudest, 0.1f);                  // the pattern is heard through the FIFO
}

TEST_F(RenderAheadEngineTest, AWorkerBlockNoLargerThanTheDeviceBlockNeverEngages)
{
    startDevice(512, 512);
    playPattern();
    for (int block = 0; block < 60; ++block)
    {
        renderPaced();
        ASSERT_FALSE(Access::renderAheadEngaged(*engine));
    }
    EXPECT_EQ(consumed(), 0u);
    EXPECT_EQ(rendered(), 0u);
}

// The hit sounds in the very next block; render-ahead comes back only after the voice ended
// and 24 more blocks were rendered directly.
TEST_F(RenderAheadEngineTest, AManualHitSoundsInTheNextBlockAndRenderAheadReturns24BlocksAfterIt)
{
    startDevice(256, 2048);
    playPattern(false);
    ASSERT_TRUE(renderUntilEngaged());

    ASSERT_EQ(engine->audition(sampleRequest(sampleFile(4800, 0.5f), 4800, "pad-track-2-1")),
              PadAuditionEngine::auditionPosted);
    // The post took the worker's permission; a block it was still rendering is left to finish.
    waitForTheWorkerToIdle();
    renderPaced();
    EXPECT_FALSE(Access::renderAheadEngaged(*engine));
    EXPECT_EQ(Access::activeVoiceCount(*engine), 1u);
    EXPECT_GT(outputPeak(), 0.1f);

    int voiceEndedAt = -1;
    int engagedAt = -1;
    for (int block = 0; block < 100 && engagedAt < 0; ++block)
    {
        renderPaced();
        if (Access::renderAheadEngaged(*engine))
            engagedAt = block;
        else if (voiceEndedAt < 0 && Access::activeVoiceCount(*engine) == 0)
            voiceEndedAt = block;
    }
    ASSERT_GE(voiceEndedAt, 0);
    EXPECT_EQ(engagedAt - voiceEndedAt, PadAuditionEngine::lowLatencyBypassHoldBlocks);
}

// With the worker halted the test writes the FIFO itself, so every frame is known.
TEST_F(RenderAheadEngineTest, ASeekGivesOneSilentBlockAndTheNextFifoBlockFadesIn)
{
    startDevice(256, 2048);
    playPattern(false);
    ASSERT_TRUE(renderUntilEngaged());
    Access::joinRenderAheadWorker(*engine);
    const auto underrunsBefore = underruns();

    engine->seekSequencerTransportToTick(96);
    ASSERT_TRUE(Access::writeRenderAheadFrames(*engine, 512, 0.5f)); // stale by now
    driver->renderBlock(256);
    EXPECT_EQ(outputPeak(), 0.0f);
    EXPECT_EQ(engine->renderAheadReadyFrames(), 0);

    ASSERT_TRUE(Access::writeRenderAheadFrames(*engine, 1024, 0.5f));
    driver->renderBlock(256);
    for (int sample = 0; sample < 256; ++sample)
        ASSERT_FLOAT_EQ(driver->output().getSample(1, sample), 0.5f * static_cast<float>(sample) / 256.0f)
            << "sample " << sample;
    driver->renderBlock(256);
    const auto range = driver->output().findMinMax(0, 0, 256);
    EXPECT_EQ(range.getStart(), 0.5f);
    EXPECT_EQ(range.getEnd(), 0.5f);
    EXPECT_EQ(underruns(), underrunsBefore);
    EXPECT_TRUE(Access::renderAheadEngaged(*engine));
}

TEST_F(RenderAheadEngineTest, ATransportStopRendersDirectlyAndKeepsTheFifo)
{
    startDevice(256, 2048);
    playPattern(false);
    ASSERT_TRUE(renderUntilEngaged());
    Access::joinRenderAheadWorker(*engine);

    engine->stopSequencerTransport();
    driver->renderBlock(256); // the stop's flush: silence
    // The worker's next block takes the stop and leaves its audio in the FIFO.
    Access::transport(*engine).processBlock(2048);
    ASSERT_FALSE(engine->isSequencerTransportPlaying());
    ASSERT_TRUE(Access::writeRenderAheadFrames(*engine, 2048, 0.25f));

    driver->renderBlock(256);
    EXPECT_FALSE(Access::renderAheadEngaged(*engine));
    EXPECT_EQ(engine->renderAheadReadyFrames(), 2048);
}

TEST_F(RenderAheadEngineTest, SettingTheSameBlockSizeAgainResetsNothingAndFlushesNothing)
{
    startDevice(256, 2048);
    playPattern();
    for (int block = 0; block < 8; ++block)
        renderPaced();
    const auto callbacks = Access::diagnostics(*engine).callbackCount.load();
    const auto generation = Access::renderAheadFlushGeneration(*engine);
    ASSERT_GT(callbacks, 0u);

    engine->setRenderAheadProcessBlockSize(2048);
    EXPECT_EQ(Access::diagnostics(*engine).callbackCount.load(), callbacks);
    EXPECT_EQ(Access::renderAheadFlushGeneration(*engine), generation);

    engine->setRenderAheadProcessBlockSize(1024);
    EXPECT_EQ(Access::diagnostics(*engine).callbackCount.load(), 0u);
    EXPECT_EQ(Access::renderAheadFlushGeneration(*engine), generation + 1);
    EXPECT_EQ(engine->getRenderAheadProcessBlockSize(), 1024);
}

TEST_F(RenderAheadEngineTest, BlockSizesAreClampedAndZeroOutsideRenderAheadMode)
{
    startDevice(256, 2048);
    engine->setRenderAheadProcessBlockSize(100000);
    EXPECT_EQ(engine->getRenderAheadProcessBlockSize(), 4096);
    engine->setRenderAheadProcessBlockSize(-5);
    EXPECT_EQ(engine->getRenderAheadProcessBlockSize(), 0);

    auto direct = makeEngine();
    direct->setRenderAheadProcessBlockSize(2048);
    EXPECT_EQ(direct->getRenderAheadProcessBlockSize(), 0);
    EXPECT_FALSE(direct->reprepareForProcessBlockSize());
}

TEST_F(RenderAheadEngineTest, StartingACaptureWhileEngagedRendersTheNextBlockDirectlyAndCapturesIt)
{
    startDevice(256, 2048, 2);
    playPattern(false);
    ASSERT_TRUE(renderUntilEngaged());

    engine->startTimelineInputCapture(false);
    waitForTheWorkerToIdle();
    for (int block = 0; block < 3; ++block)
    {
        for (int sample = 0; sample < 256; ++sample)
        {
            driver->input().setSample(0, sample, static_cast<float>(block * 256 + sample) / 1024.0f);
            driver->input().setSample(1, sample, -0.25f);
        }
        renderPaced();
        ASSERT_FALSE(Access::renderAheadEngaged(*engine));
    }
    EXPECT_EQ(engine->getTimelineInputCaptureTotalSamples(), 768);
    juce::AudioBuffer<float> captured(16, 1024);
    ASSERT_EQ(engine->readTimelineInputCapture(captured), 768);
    for (int sample = 0; sample < 768; ++sample)
    {
        ASSERT_EQ(captured.getSample(0, sample), static_cast<float>(sample) / 1024.0f);
        ASSERT_EQ(captured.getSample(1, sample), -0.25f);
    }
}

TEST_F(RenderAheadEngineTest, ARoutingThatTakesDeviceInputKeepsRenderingDirect)
{
    startDevice(256, 2048, 2);
    auto routing = std::make_unique<MixerRoutingSnapshot>();
    routing->audioTrackRouteCount = 1;
    routing->audioTrackRoutes[0].trackId = 7;
    routing->audioTrackRoutes[0].inputChannel = 0;
    routing->audioTrackRoutes[0].inputMonitoring = true;
    engine->publishMixerRoutingSnapshot(*routing, true);
    playPattern();
    for (int block = 0; block < 40; ++block)
    {
        renderPaced();
        ASSERT_FALSE(Access::renderAheadEngaged(*engine));
    }
    EXPECT_EQ(consumed(), 0u);
}

TEST_F(RenderAheadEngineTest, TheHealthSnapshotReportsTheFifo)
{
    startDevice(256, 2048);
    Access::joinRenderAheadWorker(*engine);
    ASSERT_TRUE(Access::writeRenderAheadFrames(*engine, 16384, 0.1f));
    const auto health = engine->getAudioEngineHealthSnapshot();
    EXPECT_EQ(health.renderAheadFifoSamples, 16384);
    EXPECT_EQ(health.renderAheadFifoCapacitySamples, 32768);
    EXPECT_DOUBLE_EQ(health.renderAheadFifoFillPercent, 50.0);
    EXPECT_EQ(health.renderAheadProcessBlockSize, 2048);
}

} // namespace
} // namespace nolk::audio::test
