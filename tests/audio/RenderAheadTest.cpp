// The render-ahead worker as the device callback sees it: when it engages, what a live hit,
// a seek or a stop does to it, and the FIFO between them.
#include "tests/audio/RenderAheadEngineFixture.h"

#include <gtest/gtest.h>

namespace nolk::audio::test
{
namespace
{

// A worker that is never late: the first block plays directly and starts the transport, the
// second engages with nothing rendered yet and is rendered directly too, and from then on the
// callback plays the worker's blocks in order, continuing the stream where the direct blocks left
// it: no block is silent.
TEST_F(RenderAheadEngineTest, EngagesWhileAPatternPlaysAndTheCallbackPlaysTheWorkersBlocksInOrder)
{
    constexpr int blocks = 162; // two, then 160 of the worker's 20 blocks
    const auto expected = directRecording(blocks * 256, 256, 2048);
    startDevice(256, 2048);
    playPattern();

    juce::AudioBuffer<float> heard(2, blocks * 256);
    driver->setOutputFill(1.0f); // an untouched output would show
    for (int block = 0; block < blocks; ++block)
    {
        keepAhead();
        driver->renderBlock(256);
        ASSERT_EQ(Access::renderAheadEngaged(*engine), block > 0) << "block " << block;
        for (int channel = 0; channel < 2; ++channel)
            heard.copyFrom(channel, block * 256, driver->output(), channel, 0, 256);
    }
    EXPECT_EQ(underruns(), 0u);
    EXPECT_EQ(consumed(), static_cast<std::uint64_t>(blocks - 2));
    // It catches up one device block at a time until two are ready, then renders whole blocks
    // whenever less than one is ready: at most one in reserve beside them.
    EXPECT_GE(engine->renderAheadReadyFrames(), 2048);
    EXPECT_LE(engine->renderAheadReadyFrames(), 2048 + 512);

    EXPECT_GT(expected.getMagnitude(0, expected.getNumSamples()), 0.1f); // the pattern is heard
    EXPECT_TRUE(sameStream(heard, expected));
}

// A worker that falls behind (it has not woken yet): the block with nothing ready is rendered
// directly, the callback stays engaged, and the next block the worker renders picks up where the
// direct one ended. A worker inside the graph at that moment costs a silent, counted block.
TEST_F(RenderAheadEngineTest, AnUnderrunRendersDirectlyWhileTheWorkerIsOutsideTheGraph)
{
    const auto expected = directRecording(512 + 2048 + 1024, 256, 2048);
    startDevice(256, 2048);
    playPattern();
    ASSERT_TRUE(renderUntilEngaged()); // the direct block and the engaging one, also direct
    ASSERT_EQ(underruns(), 0u);

    int heardUpTo = 512;
    const auto playBlocks = [&](int count) {
        for (int block = 0; block < count; ++block)
        {
            driver->renderBlock(256);
            for (int channel = 0; channel < 2; ++channel)
                for (int frame = 0; frame < 256; ++frame)
                    ASSERT_EQ(driver->output().getSample(channel, frame), expected.getSample(channel, heardUpTo + frame))
                        << "frame " << heardUpTo + frame;
            heardUpTo += 256;
        }
    };
    // What the worker rendered when it engaged: two device blocks, then a whole block.
    int played = 0;
    while (engine->renderAheadReadyFrames() > 0)
    {
        playBlocks(1);
        ++played;
    }
    ASSERT_EQ(played, 2 + 8);

    playBlocks(1); // the worker is late: rendered directly
    EXPECT_EQ(underruns(), 0u);
    EXPECT_TRUE(Access::renderAheadEngaged(*engine));

    // It catches up from where the direct block ended.
    ASSERT_EQ(Access::stepRenderAheadWorker(*engine), Step::rendered);
    EXPECT_EQ(engine->renderAheadReadyFrames(), 256);
    playBlocks(1);
    EXPECT_EQ(underruns(), 0u);
    EXPECT_EQ(consumed(), 11u);
    EXPECT_TRUE(Access::renderAheadEngaged(*engine));

    Access::setRenderAheadWorkerRendering(*engine, true);
    driver->setOutputFill(1.0f);
    driver->renderBlock(256);
    EXPECT_EQ(outputPeak(), 0.0f);
    EXPECT_EQ(underruns(), 1u);
    Access::setRenderAheadWorkerRendering(*engine, false);
}

// The worker is inside the graph when the callback has to render directly: the callback
// answers with a silent block rather than render the graph a second time at once.
TEST_F(RenderAheadEngineTest, ACallbackThatFindsTheWorkerRenderingPlaysSilenceAndCountsAnUnderrun)
{
    startDevice(256, 2048);
    playPattern(false);
    ASSERT_TRUE(renderUntilEngaged());
    const auto underrunsBefore = underruns();

    ASSERT_EQ(engine->audition(sampleRequest(sampleFile(4800, 0.5f), 4800, "pad-track-2-1")),
              PadAuditionEngine::auditionPosted);
    Access::setRenderAheadWorkerRendering(*engine, true);
    driver->setOutputFill(1.0f);
    driver->renderBlock(256);
    EXPECT_FALSE(Access::renderAheadEngaged(*engine));
    EXPECT_EQ(outputPeak(), 0.0f);
    EXPECT_EQ(underruns(), underrunsBefore + 1);
    EXPECT_EQ(Access::activeVoiceCount(*engine), 0u); // the hit waits for a block that renders

    Access::setRenderAheadWorkerRendering(*engine, false);
    driver->renderBlock(256);
    EXPECT_EQ(Access::activeVoiceCount(*engine), 1u);
    EXPECT_GT(outputPeak(), 0.1f);
    EXPECT_EQ(underruns(), underrunsBefore + 1);
}

TEST_F(RenderAheadEngineTest, AWorkerBlockNoLargerThanTheDeviceBlockNeverEngages)
{
    startDevice(512, 512);
    playPattern();
    for (int block = 0; block < 60; ++block)
    {
        driver->renderBlock(512);
        ASSERT_FALSE(Access::renderAheadEngaged(*engine));
        ASSERT_EQ(Access::stepRenderAheadWorker(*engine), Step::waiting);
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
    // The post took the worker's permission.
    EXPECT_EQ(Access::stepRenderAheadWorker(*engine), Step::waiting);
    renderBlock();
    EXPECT_FALSE(Access::renderAheadEngaged(*engine));
    EXPECT_EQ(Access::activeVoiceCount(*engine), 1u);
    EXPECT_GT(outputPeak(), 0.1f);

    int voiceEndedAt = -1;
    int engagedAt = -1;
    for (int block = 0; block < 100 && engagedAt < 0; ++block)
    {
        renderBlock();
        if (Access::renderAheadEngaged(*engine))
            engagedAt = block;
        else if (voiceEndedAt < 0 && Access::activeVoiceCount(*engine) == 0)
            voiceEndedAt = block;
    }
    ASSERT_GE(voiceEndedAt, 0);
    EXPECT_EQ(engagedAt - voiceEndedAt, PadAuditionEngine::lowLatencyBypassHoldBlocks);
}

// The test writes the FIFO itself in the worker's place, so every frame is known.
TEST_F(RenderAheadEngineTest, ASeekGivesOneSilentBlockAndTheNextFifoBlockFadesIn)
{
    startDevice(256, 2048);
    playPattern(false);
    ASSERT_TRUE(renderUntilEngaged());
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

    engine->stopSequencerTransport();
    driver->renderBlock(256); // the stop's flush: silence
    // The worker's next block takes the stop and leaves its audio in the FIFO.
    ASSERT_EQ(Access::stepRenderAheadWorker(*engine), Step::rendered);
    ASSERT_FALSE(engine->isSequencerTransportPlaying());
    ASSERT_EQ(Access::stepRenderAheadWorker(*engine), Step::waiting);

    const int readyAfterTheStop = engine->renderAheadReadyFrames();
    driver->renderBlock(256);
    EXPECT_FALSE(Access::renderAheadEngaged(*engine));
    EXPECT_EQ(engine->renderAheadReadyFrames(), readyAfterTheStop);
    EXPECT_GT(readyAfterTheStop, 0);
}

// A new worker block size (the device's period changed and the size follows it) resets the
// figures but keeps what was rendered ahead: it is still the song's next frames. The same size
// again resets nothing.
TEST_F(RenderAheadEngineTest, ANewBlockSizeResetsTheFiguresButFlushesNothing)
{
    startDevice(256, 2048);
    playPattern();
    for (int block = 0; block < 8; ++block)
        renderBlock();
    const auto callbacks = Access::diagnostics(*engine).callbackCount.load();
    const auto generation = Access::renderAheadFlushGeneration(*engine);
    ASSERT_GT(callbacks, 0u);

    engine->setRenderAheadProcessBlockSize(2048);
    EXPECT_EQ(Access::diagnostics(*engine).callbackCount.load(), callbacks);
    EXPECT_EQ(Access::renderAheadFlushGeneration(*engine), generation);

    const int ready = engine->renderAheadReadyFrames();
    ASSERT_GT(ready, 0);
    engine->setRenderAheadProcessBlockSize(1024);
    EXPECT_EQ(Access::diagnostics(*engine).callbackCount.load(), 0u);
    EXPECT_EQ(Access::renderAheadFlushGeneration(*engine), generation);
    EXPECT_EQ(engine->getRenderAheadProcessBlockSize(), 1024);
    EXPECT_EQ(engine->renderAheadReadyFrames(), ready);
}

// The stream across a change of the worker's block size is the one a direct render gives: the
// callback goes on with the frames rendered ahead at the old size, then with the new size's.
TEST_F(RenderAheadEngineTest, TheStreamGoesOnWithoutASilentBlockWhenTheBlockSizeChanges)
{
    constexpr int blocks = 96;
    const auto expected = directRecording(blocks * 256, 256, 2048);
    startDevice(256, 2048);
    playPattern();

    juce::AudioBuffer<float> heard(2, blocks * 256);
    driver->setOutputFill(1.0f); // an untouched output would show
    for (int block = 0; block < blocks; ++block)
    {
        if (block == 40)
            engine->setRenderAheadProcessBlockSize(512);
        keepAhead();
        driver->renderBlock(256);
        for (int channel = 0; channel < 2; ++channel)
            heard.copyFrom(channel, block * 256, driver->output(), channel, 0, 256);
    }
    EXPECT_EQ(underruns(), 0u);
    EXPECT_TRUE(sameStream(heard, expected));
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
    EXPECT_EQ(Access::stepRenderAheadWorker(*engine), Step::waiting);
    for (int block = 0; block < 3; ++block)
    {
        for (int sample = 0; sample < 256; ++sample)
        {
            driver->input().setSample(0, sample, static_cast<float>(block * 256 + sample) / 1024.0f);
            driver->input().setSample(1, sample, -0.25f);
        }
        renderBlock();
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
        renderBlock();
        ASSERT_FALSE(Access::renderAheadEngaged(*engine));
    }
    EXPECT_EQ(consumed(), 0u);
    EXPECT_EQ(rendered(), 0u);
}

TEST_F(RenderAheadEngineTest, TheHealthSnapshotReportsTheFifo)
{
    startDevice(256, 2048);
    ASSERT_TRUE(Access::writeRenderAheadFrames(*engine, 16384, 0.1f));
    const auto health = engine->getAudioEngineHealthSnapshot();
    EXPECT_EQ(health.renderAheadFifoSamples, 16384);
    EXPECT_EQ(health.renderAheadFifoCapacitySamples, 32768);
    EXPECT_DOUBLE_EQ(health.renderAheadFifoFillPercent, 50.0);
    EXPECT_EQ(health.renderAheadProcessBlockSize, 2048);
}

} // namespace
} // namespace nolk::audio::test

namespace nolk::audio::test
{
// The device's period grows from 64 to 1024, past the worker's 512, while the worker is inside
// the graph: the first large block (rendered in two 512 pieces) must still sound. Disabled: today
// both pieces find the worker rendering and answer silence (two underruns, a silent 1024 block),
// which a loaded machine turns into the silent block heard at a server period change.
TEST_F(RenderAheadEngineTest, DISABLED_APeriodThatGrowsPastTheWorkersBlockSoundsWhateverTheWorkerIsDoing)
{
    for (const bool workerInside : { false, true })
    {
        SCOPED_TRACE(workerInside ? "worker inside the graph" : "worker outside the graph");
        driver.reset();
        device.reset();
        engine = makeEngine(renderAheadOptions());
        deviceBlockSize = 64;
        device = std::make_unique<nolk::test::FakeAudioIODevice>(nolk::test::FakeAudioDeviceSetup { deviceRate, 64, 2, 0 });
        driver = std::make_unique<nolk::test::OfflineAudioDriver>(*engine, *device,
                                                                  nolk::test::OfflineDriverBuffers { 2, 0, 1024 });
        driver->start();
        engine->setRenderAheadProcessBlockSize(512);
        ASSERT_TRUE(engine->reprepareForProcessBlockSize());
        engine->publishMixerRoutingSnapshot(*std::make_unique<MixerRoutingSnapshot>(), true);
        ASSERT_TRUE(engine->publishSequencerPad(0, sampleRequest(sampleFile(480000), 480000)));
        const auto patternId = engine->sequencerPatternEngine().createPattern(0, "P");
        for (std::int64_t tick = 0; tick < 384; tick += 24)
        {
            sequencer::PadEventDefaults defaults;
            defaults.lengthTicks = 24;
            ASSERT_NE(engine->sequencerPatternEngine().addEvent(patternId, 0, tick, defaults), 0u);
        }
        ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
        engine->playSequencerTransportFromTick(0);
        ASSERT_TRUE(renderUntilEngaged());
        for (int block = 0; block < 300; ++block)
            renderBlock();
        ASSERT_GT(outputPeak(), 0.0f);
        const auto underrunsBefore = underruns();

        Access::setRenderAheadWorkerRendering(*engine, workerInside);
        driver->setOutputFill(1.0f);
        driver->renderBlock(1024);
        EXPECT_GT(driver->output().getMagnitude(0, 512), 0.0f) << "first piece";
        EXPECT_GT(driver->output().getMagnitude(512, 512), 0.0f) << "second piece";
        EXPECT_EQ(underruns() - underrunsBefore, 0u);
        Access::setRenderAheadWorkerRendering(*engine, false);
    }
}
} // namespace nolk::audio::test
