// The resampler that brings system audio to the recording rate: how much it reads per block,
// that no input is lost between blocks, and when it starts afresh.
#include "desktop/recording/SystemAudioResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nolk::desktop::test
{
namespace
{

// A stream of captured frames: left is a ramp of the frame number, right its negative.
class RampSource
{
public:
    int read(juce::AudioBuffer<float>& destination)
    {
        const int frames = std::min(destination.getNumSamples(), available);
        for (int frame = 0; frame < frames; ++frame)
        {
            destination.setSample(0, frame, static_cast<float>(next + frame));
            destination.setSample(1, frame, -static_cast<float>(next + frame));
        }
        next += frames;
        available -= frames;
        ++reads;
        largestRead = std::max(largestRead, destination.getNumSamples());
        return frames;
    }

    SystemAudioResampler::Reader reader()
    {
        return [this](juce::AudioBuffer<float>& destination) { return read(destination); };
    }

    int next { 0 };
    int available { 1 << 30 };
    int reads { 0 };
    int largestRead { 0 };
};

constexpr double ratio = 48000.0 / 44100.0;

// On a ramp the interpolation is exact, so every output sample tells which input position it
// came from: output k lies at input k × ratio, two frames late.
TEST(SystemAudioResamplerTest, BlocksFollowEachOtherWithoutLosingInput)
{
    SystemAudioResampler resampler;
    resampler.restart();
    resampler.followCaptureRate(48000.0);
    RampSource source;
    juce::AudioBuffer<float> block(2, 512);
    const int blockSizes[] = { 441, 512, 1, 300, 441, 7 };
    std::int64_t produced = 0;
    for (const int frames : blockSizes)
    {
        source.largestRead = 0;
        ASSERT_EQ(resampler.process(ratio, block, frames, source.reader()), frames);
        EXPECT_LE(source.largestRead, static_cast<int>(std::ceil(frames * ratio)) + 8);
        for (int frame = 0; frame < frames; ++frame)
        {
            const double expected = static_cast<double>(produced + frame) * ratio - 2.0;
            if (expected < 2.0)
                continue; // the history still holds the silence it started with
            ASSERT_NEAR(block.getSample(0, frame), expected, 2.0e-3 * (expected + 1.0)) << produced + frame;
            ASSERT_NEAR(block.getSample(1, frame), -expected, 2.0e-3 * (expected + 1.0));
        }
        produced += frames;
    }
    // Everything read was either used or still waits.
    const auto used = static_cast<std::int64_t>(std::floor(1.0 + static_cast<double>(produced - 1) * ratio));
    EXPECT_EQ(source.next - resampler.waitingFrames(), used);
}

TEST(SystemAudioResamplerTest, InputThatArrivesLateIsUsedByTheNextBlock)
{
    SystemAudioResampler resampler;
    resampler.restart();
    RampSource source;
    source.available = 100;
    juce::AudioBuffer<float> block(2, 441);
    block.clear();
    const int made = resampler.process(ratio, block, 441, source.reader());
    EXPECT_LT(made, 441);
    EXPECT_GT(made, 85);
    EXPECT_EQ(block.getSample(0, made), 0.0f); // the rest of the block stays silent

    source.available = 1000;
    ASSERT_EQ(resampler.process(ratio, block, 100, source.reader()), 100);
    EXPECT_NEAR(block.getSample(0, 0), static_cast<double>(made) * ratio - 2.0, 1.0e-2);
}

// Compares a resampler that has already run with a fresh one on the same next input.
TEST(SystemAudioResamplerTest, ACaptureRateChangeOfOneHertzOrMoreStartsAfresh)
{
    struct Case
    {
        double newRate;
        bool startsAfresh;
    };
    for (const auto c : { Case { 48001.0, true }, Case { 47000.0, true }, Case { 48000.5, false },
                          Case { 47999.2, false } })
    {
        SCOPED_TRACE(c.newRate);
        SystemAudioResampler running;
        running.restart();
        running.followCaptureRate(48000.0);
        RampSource source;
        juce::AudioBuffer<float> block(2, 64);
        ASSERT_EQ(running.process(ratio, block, 64, source.reader()), 64);

        running.followCaptureRate(c.newRate);
        SystemAudioResampler fresh;
        fresh.restart();
        RampSource freshSource;
        freshSource.next = source.next;
        juce::AudioBuffer<float> freshBlock(2, 64);
        ASSERT_EQ(running.process(ratio, block, 64, source.reader()), 64);
        ASSERT_EQ(fresh.process(ratio, freshBlock, 64, freshSource.reader()), 64);
        EXPECT_EQ(block.getSample(0, 1) == freshBlock.getSample(0, 1), c.startsAfresh);
        EXPECT_EQ(block.getSample(1, 1) == freshBlock.getSample(1, 1), c.startsAfresh);
    }
}

TEST(SystemAudioResamplerTest, DiscardingReadsAtMostSixteenBlocksAndDropsWaitingInput)
{
    SystemAudioResampler resampler;
    resampler.restart();
    RampSource source;
    juce::AudioBuffer<float> block(2, 441);
    resampler.process(ratio, block, 441, source.reader());
    ASSERT_GT(resampler.waitingFrames(), 0);

    const int before = source.next;
    resampler.discardQueued(source.reader());
    EXPECT_EQ(source.next - before, 16 * 8192);
    EXPECT_EQ(resampler.waitingFrames(), 0);

    RampSource shortSource;
    shortSource.available = 9000;
    resampler.discardQueued(shortSource.reader());
    EXPECT_EQ(shortSource.reads, 3); // the third read finds nothing
}

} // namespace
} // namespace nolk::desktop::test
