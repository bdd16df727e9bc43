// A drum beat of generated one-shots rendered through the device callback as a bounce renders
// it: every hit lands on the frame its step gives at any block size, and the output is the
// beat's own mix (each one-shot times its gain, summed at its hits) through the output stage,
// the one-shots read at their own rate where it is not the render's.
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/DrumBeatScenario.h"
#include "tests/support/TemporaryFolder.h"

#include "audio/engine/OutputSafetyStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace nolk::audio::test
{
namespace
{
using nolk::test::DrumBeatScenario;

// 16 bars at 120 BPM: 32 s, long enough for the position to drift in any block size.
constexpr int bars = 16;

struct BeatCase
{
    const char* name;
    double sampleRate;     // the render's
    double fileSampleRate; // the one-shots'
    bool tuned;            // pads from an octave down to an octave up
};

class DrumBeatRenderTest : public testing::TestWithParam<BeatCase>
{
protected:
    nolk::test::TemporaryFolder folder;
    DrumBeatScenario beat = makeBeat();
    std::int64_t totalFrames = beat.frameOfStep(bars * DrumBeatScenario::stepsPerBar);

    DrumBeatScenario makeBeat() const
    {
        auto made = DrumBeatScenario::basic(folder.folder(), GetParam().sampleRate, GetParam().fileSampleRate);
        if (GetParam().tuned)
            made.tuneAcrossTwoOctaves();
        return made;
    }

    // Blocks of blockSize from a device that started at startedAt (the same size unless given).
    juce::AudioBuffer<float> render(int blockSize, int startedAt = 0)
    {
        auto engine = makeEngine();
        nolk::test::FakeAudioIODevice device({ beat.sampleRate, startedAt > 0 ? startedAt : blockSize, 2, 0 });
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

    // Every hit of every pad added from frame ceil(step x frames per step) at the pad's gain,
    // its one-shot read at the exact positions n x step with linear interpolation in double
    // precision (sample for sample at rate 1), then the output stage the engine ends with.
    juce::AudioBuffer<float> ownMix()
    {
        juce::AudioBuffer<float> mix(2, static_cast<int>(totalFrames));
        mix.clear();
        for (const auto& pad : beat.pads)
        {
            const double step = beat.readStep(pad);
            const int length = pad.audio->getNumSamples();
            for (int bar = 0; bar < bars; ++bar)
                for (const int hitStep : pad.steps)
                {
                    const auto start = beat.frameOfStep(bar * DrumBeatScenario::stepsPerBar + hitStep);
                    for (std::int64_t n = 0; start + n < totalFrames; ++n)
                    {
                        const double position = static_cast<double>(n) * step;
                        if (position >= length)
                            break;
                        const int k = static_cast<int>(position);
                        const int next = std::min(k + 1, length - 1);
                        for (int channel = 0; channel < 2; ++channel)
                        {
                            const double current = pad.audio->getSample(channel, k);
                            const double value = current + (pad.audio->getSample(channel, next) - current) * (position - k);
                            mix.addSample(channel, static_cast<int>(start + n), static_cast<float>(value * beat.gain));
                        }
                    }
                }
        }
        OutputSafetyStage stage;
        stage.process(mix, mix.getNumSamples());
        return mix;
    }
};

TEST_P(DrumBeatRenderTest, EveryBlockSizeRendersTheSameSamples)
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
TEST_P(DrumBeatRenderTest, BlocksLongerThanTheDeviceStartedWithRenderTheSameSamples)
{
    const auto reference = render(512);
    for (const int blockSize : { 1024, 2048, 1500 })
    {
        SCOPED_TRACE(blockSize);
        std::int64_t first = -1;
        EXPECT_EQ(differingSamples(render(blockSize, 64), reference, first), 0) << "first at frame " << first;
    }
}

// The null test: what the engine plays is the beat's own mix, so every hit starts on its
// step's frame, with its first sample, at its gain and (resampled) at its rate.
TEST_P(DrumBeatRenderTest, TheOutputIsTheBeatsOwnMix)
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

INSTANTIATE_TEST_SUITE_P(Rates, DrumBeatRenderTest,
                         testing::Values(BeatCase { "at44k", 44100.0, 44100.0, false },
                                         BeatCase { "at48kFrom44k", 48000.0, 44100.0, false },
                                         BeatCase { "tunedAt44k", 44100.0, 44100.0, true }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace nolk::audio::test
