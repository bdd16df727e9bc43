// A drum beat of generated one-shots rendered through the device callback as a bounce renders
// it: every hit lands on the frame its step gives at any block size, and the output is the
// beat's own mix (each one-shot times its gain, summed at its hits) through the output stage.
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/DrumBeatScenario.h"
#include "tests/support/TemporaryFolder.h"

#include "audio/engine/OutputSafetyStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nolk::audio::test
{
namespace
{
using nolk::test::DrumBeatScenario;

constexpr double sampleRate = 44100.0;
// 16 bars at 120 BPM: 32 s, long enough for the position to drift in any block size.
constexpr int bars = 16;

class DrumBeatRenderTest : public testing::Test
{
protected:
    nolk::test::TemporaryFolder folder;
    DrumBeatScenario beat = DrumBeatScenario::basic(folder.folder(), sampleRate);
    std::int64_t totalFrames = beat.frameOfStep(bars * DrumBeatScenario::stepsPerBar);

    // Blocks of blockSize from a device that started at startedAt (the same size unless given).
    juce::AudioBuffer<float> render(int blockSize, int startedAt = 0)
    {
        auto engine = makeEngine();
        nolk::test::FakeAudioIODevice device({ sampleRate, startedAt > 0 ? startedAt : blockSize, 2, 0 });
        nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, blockSize });
        driver.start();
        std::string error;
        EXPECT_TRUE(beat.build(*engine, error)) << error;
        return driver.record(static_cast<int>(totalFrames), blockSize);
    }

    static std::int64_t differingSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                         std::int64_t& first)
    {
        std::int64_t differing = 0;
        first = -1;
        for (int channel = 0; channel < 2; ++channel)
            for (int frame = 0; frame < a.getNumSamples(); ++frame)
                if (a.getSample(channel, frame) != b.getSample(channel, frame))
                {
                    ++differing;
                    if (first < 0)
                        first = frame;
                }
        return differing;
    }

    // Every hit of every pad added at frame ceil(step x 5512.5) at the pad's gain, then the
    // output stage the engine ends with.
    juce::AudioBuffer<float> ownMix()
    {
        juce::AudioBuffer<float> mix(2, static_cast<int>(totalFrames));
        mix.clear();
        for (const auto& pad : beat.pads)
            for (int bar = 0; bar < bars; ++bar)
                for (const int step : pad.steps)
                {
                    const auto start = beat.frameOfStep(bar * DrumBeatScenario::stepsPerBar + step);
                    const auto frames = std::min<std::int64_t>(pad.audio->getNumSamples(), totalFrames - start);
                    for (int channel = 0; channel < 2; ++channel)
                        mix.addFrom(channel, static_cast<int>(start), *pad.audio, channel, 0, static_cast<int>(frames),
                                    beat.gain);
                }
        OutputSafetyStage stage;
        stage.process(mix, mix.getNumSamples());
        return mix;
    }
};

TEST_F(DrumBeatRenderTest, EveryBlockSizeRendersTheSameSamples)
{
    const auto reference = render(512);
    for (const int blockSize : { 64, 128, 441, 8192, 88200 })
    {
        SCOPED_TRACE(blockSize);
        std::int64_t first = -1;
        EXPECT_EQ(differingSamples(render(blockSize), reference, first), 0) << "first at frame " << first;
    }
}

// A sound server may lengthen its period while the device plays: blocks longer than the engine was
// started for are rendered in pieces it holds, to the same samples, rather than answered with
// silence until it is prepared again.
TEST_F(DrumBeatRenderTest, BlocksLongerThanTheDeviceStartedWithRenderTheSameSamples)
{
    const auto reference = render(512);
    for (const int blockSize : { 1024, 2048, 1500 })
    {
        SCOPED_TRACE(blockSize);
        std::int64_t first = -1;
        EXPECT_EQ(differingSamples(render(blockSize, 64), reference, first), 0) << "first at frame " << first;
    }
}

// The null test: what the engine plays is exactly the beat's own mix, so every hit starts on
// its step's frame, with its first sample and at its gain.
TEST_F(DrumBeatRenderTest, TheOutputIsTheBeatsOwnMix)
{
    const auto expected = ownMix();
    const auto rendered = render(512);
    float worst = 0.0f;
    std::int64_t worstFrame = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < expected.getNumSamples(); ++frame)
        {
            const float error = std::abs(rendered.getSample(channel, frame) - expected.getSample(channel, frame));
            if (error > worst)
            {
                worst = error;
                worstFrame = frame;
            }
        }
    EXPECT_LE(worst, 1.0e-6f) << "at frame " << worstFrame;
}

} // namespace
} // namespace nolk::audio::test
