// Device inputs captured for timeline recording: when capture starts, what it holds, how it is
// read, and where each stretch of a take belongs when the transport stops or jumps.
#include "tests/audio/HundredSampleTicks.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::audio::test
{
namespace
{

constexpr int deviceBlockSize = 256;

class TimelineInputCaptureTest : public ::testing::Test
{
protected:
    void startDevice(int inputs)
    {
        device = std::make_unique<nolk::test::FakeAudioIODevice>(
            nolk::test::FakeAudioDeviceSetup { 48000.0, deviceBlockSize, 2, inputs });
        driver = std::make_unique<nolk::test::OfflineAudioDriver>(*engine, *device,
                                                                  nolk::test::OfflineDriverBuffers { 2, inputs, deviceBlockSize });
        driver->start();
        engine->setSequencerTempoBpm(hundredSampleTickTempo);
    }

    // Input channel c carries (c + 1) * 0.01 plus the running frame number / 1e6, so every
    // captured sample tells which channel and frame it came from.
    void renderBlocks(int count)
    {
        for (int block = 0; block < count; ++block)
        {
            auto& input = driver->input();
            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                for (int sample = 0; sample < deviceBlockSize; ++sample)
                    input.setSample(channel, sample, inputValue(channel, framesFed + sample));
            driver->renderBlock(deviceBlockSize);
            framesFed += deviceBlockSize;
        }
    }

    static float inputValue(int channel, std::int64_t frame)
    {
        return static_cast<float>(channel + 1) * 0.01f + static_cast<float>(frame) * 1.0e-6f;
    }

    std::unique_ptr<PadAuditionEngine> engine { makeEngine() };
    std::unique_ptr<nolk::test::FakeAudioIODevice> device;
    std::unique_ptr<nolk::test::OfflineAudioDriver> driver;
    std::int64_t framesFed { 0 };
};

TEST_F(TimelineInputCaptureTest, WaitingForTheTransportCapturesFromTheFirstPlayingBlock)
{
    startDevice(2);
    engine->startTimelineInputCapture(true);
    renderBlocks(4);
    EXPECT_TRUE(engine->isTimelineInputCaptureRequested());
    EXPECT_FALSE(engine->isTimelineInputCaptureActive());
    EXPECT_EQ(engine->getTimelineInputCaptureTotalSamples(), 0);

    engine->playSequencerTransportFromTick(48);
    const auto firstPlayingFrame = framesFed;
    renderBlocks(3);
    EXPECT_TRUE(engine->isTimelineInputCaptureActive());
    EXPECT_EQ(engine->getTimelineInputCaptureStartTick(), 48);
    EXPECT_EQ(engine->getTimelineInputCaptureTotalSamples(), 3 * deviceBlockSize);

    juce::AudioBuffer<float> captured(2, 4096);
    ASSERT_EQ(engine->readTimelineInputCapture(captured), 3 * deviceBlockSize);
    EXPECT_EQ(captured.getSample(0, 0), inputValue(0, firstPlayingFrame));
    EXPECT_EQ(captured.getSample(1, 700), inputValue(1, firstPlayingFrame + 700));
}

TEST_F(TimelineInputCaptureTest, ATwoInputDeviceLeavesTheOtherChannelsSilentAndReportsTwo)
{
    startDevice(2);
    juce::AudioBuffer<float> captured(16, 1024);
    for (int channel = 0; channel < 16; ++channel)
        juce::FloatVectorOperations::fill(captured.getWritePointer(channel), 9.0f, 1024);

    engine->startTimelineInputCapture(false);
    renderBlocks(2);
    EXPECT_EQ(engine->getTimelineInputCaptureInputChannels(), 2);
    ASSERT_EQ(engine->readTimelineInputCapture(captured), 2 * deviceBlockSize);
    EXPECT_EQ(captured.getSample(1, 3), inputValue(1, 3));
    for (int channel = 2; channel < 16; ++channel)
    {
        EXPECT_EQ(captured.getMagnitude(channel, 0, 2 * deviceBlockSize), 0.0f) << "channel " << channel;
        EXPECT_EQ(captured.getSample(channel, 2 * deviceBlockSize), 9.0f); // beyond the frames read
    }
}

TEST_F(TimelineInputCaptureTest, ReadsTakeWhatFitsAndLeaveTheRest)
{
    startDevice(1);
    engine->startTimelineInputCapture(false);
    renderBlocks(4);
    juce::AudioBuffer<float> first(1, 24);
    ASSERT_EQ(engine->readTimelineInputCapture(first), 24); // 1000 frames stay ready

    juce::AudioBuffer<float> part(1, 512);
    EXPECT_EQ(engine->readTimelineInputCapture(part), 512);
    EXPECT_EQ(part.getSample(0, 0), inputValue(0, 24));
    EXPECT_EQ(engine->readTimelineInputCapture(part), 488);
    EXPECT_EQ(part.getSample(0, 487), inputValue(0, 1023));
    EXPECT_EQ(engine->readTimelineInputCapture(part), 0);

    juce::AudioBuffer<float> noChannels(0, 512);
    renderBlocks(1);
    EXPECT_EQ(engine->readTimelineInputCapture(noChannels), 0);
}

TEST_F(TimelineInputCaptureTest, ANewStartDiscardsUnreadFramesAndResetsTheTotals)
{
    startDevice(1);
    engine->playSequencerTransportFromTick(10);
    engine->startTimelineInputCapture(false);
    renderBlocks(3);
    engine->stopTimelineInputCapture();
    renderBlocks(1);
    EXPECT_EQ(engine->getTimelineInputCaptureTotalSamples(), 3 * deviceBlockSize);
    EXPECT_TRUE(engine->isTimelineInputCaptureActive());

    engine->startTimelineInputCapture(false);
    EXPECT_EQ(engine->getTimelineInputCaptureTotalSamples(), 0);
    EXPECT_FALSE(engine->isTimelineInputCaptureActive());
    const auto restartFrame = framesFed;
    renderBlocks(1);
    juce::AudioBuffer<float> captured(1, 4096);
    ASSERT_EQ(engine->readTimelineInputCapture(captured), deviceBlockSize);
    EXPECT_EQ(captured.getSample(0, 0), inputValue(0, restartFrame));
}

// Played from 0, stopped, played again from 1536: two stretches, each at its own tick, rather
// than the second glued to the end of the first.
TEST_F(TimelineInputCaptureTest, EachStretchOfATakeKeepsItsOwnStartTick)
{
    startDevice(1);
    engine->startTimelineInputCapture(true);
    engine->playSequencerTransportFromTick(0);
    renderBlocks(5);
    engine->stopSequencerTransport();
    renderBlocks(3);
    engine->playSequencerTransportFromTick(1536);
    renderBlocks(2);

    juce::AudioBuffer<float> captured(1, 4096);
    std::vector<TimelineInputCaptureStretch> stretches;
    ASSERT_EQ(engine->readTimelineInputCapture(captured, stretches), 7 * deviceBlockSize);
    const std::vector<TimelineInputCaptureStretch> expected { { 0, 0 }, { 5 * deviceBlockSize, 1536 } };
    EXPECT_EQ(stretches, expected);
    EXPECT_EQ(engine->getTimelineInputCaptureStartTick(), 0);
    // The second stretch continues from the tick its first sample was played at.
    EXPECT_EQ(captured.getSample(0, 5 * deviceBlockSize), inputValue(0, 8 * deviceBlockSize));
}

// Stretch marks reach the reader with the frames they describe, also when a read ends before
// the next stretch begins.
TEST_F(TimelineInputCaptureTest, StretchesArriveWithTheirFrames)
{
    startDevice(1);
    engine->startTimelineInputCapture(false);
    renderBlocks(2);
    engine->seekSequencerTransportToTick(300);
    renderBlocks(2);

    juce::AudioBuffer<float> part(1, 2 * deviceBlockSize);
    std::vector<TimelineInputCaptureStretch> stretches;
    ASSERT_EQ(engine->readTimelineInputCapture(part, stretches), 2 * deviceBlockSize);
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_EQ(stretches[0].startTick, 0);
    ASSERT_EQ(engine->readTimelineInputCapture(part, stretches), 2 * deviceBlockSize);
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[1], (TimelineInputCaptureStretch { 2 * deviceBlockSize, 300 }));
}

// A reader that falls behind loses what did not fit; what follows the gap is a stretch of its
// own, at the tick it was played.
TEST_F(TimelineInputCaptureTest, FramesAfterAnOverflowStartANewStretch)
{
    startDevice(1);
    engine->startTimelineInputCapture(true);
    engine->playSequencerTransportFromTick(0);
    const int fitting = TimelineInputCapture::fifoCapacity / deviceBlockSize; // the last one only partly
    renderBlocks(fitting + 2);
    EXPECT_EQ(engine->getTimelineInputCaptureTotalSamples(), TimelineInputCapture::fifoCapacity - 1);

    juce::AudioBuffer<float> captured(1, TimelineInputCapture::fifoCapacity);
    std::vector<TimelineInputCaptureStretch> stretches;
    ASSERT_EQ(engine->readTimelineInputCapture(captured, stretches), TimelineInputCapture::fifoCapacity - 1);
    renderBlocks(1);
    const auto tickOfLastBlock = (static_cast<std::int64_t>(fitting + 2) * deviceBlockSize) / samplesPerTick;
    ASSERT_EQ(engine->readTimelineInputCapture(captured, stretches), deviceBlockSize);
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[1].firstFrame, TimelineInputCapture::fifoCapacity - 1);
    EXPECT_EQ(stretches[1].startTick, tickOfLastBlock);
}

} // namespace
} // namespace nolk::audio::test
