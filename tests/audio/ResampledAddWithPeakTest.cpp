// The block-wise resampling loop of the voices: four frames at a time, eight (where the
// processor offers it) and one at a time give the same samples and peaks, bit for bit, for
// every shape of run (and the same samples without measuring peaks), and a voice reading a
// sweep at another rate plays what an exact linear interpolation of it gives.
#include "tests/audio/PadVoiceTestHelpers.h"

#include "audio/engine/ResampledAddWithPeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace nolk::audio::test
{
namespace
{

ResampledStep stepOf(double increment)
{
    const double scaled = increment * resampledPhaseUnit;
    ResampledStep step;
    step.whole = static_cast<std::uint64_t>(std::floor(scaled));
    step.fraction = static_cast<std::uint32_t>(std::floor((scaled - std::floor(scaled)) * resampledPhaseUnit));
    return step;
}

// Steps below one sample (a 44.1 kHz sample on a 48 kHz device, pitched down), exactly one
// from a fractional position, just above (a 48 kHz sample on a 44.1 kHz device), either side of
// a seventh of a sample from one, just below two, and above (pitched up).
constexpr double steps[] = { 0.37,         6.0 / 7.0 - 0x1p-30, 6.0 / 7.0 + 0x1p-30, 44100.0 / 48000.0, 1.0 - 0x1p-40,
                             1.0,          48000.0 / 44100.0,   8.0 / 7.0 - 0x1p-30, 8.0 / 7.0 + 0x1p-30, 1.5,
                             2.0 - 0x1p-33, 2.0,                3.7 };

struct RunShape
{
    ResampledTap tap;
    int sources;
    int outputs;
};

constexpr RunShape shapes[] = { { ResampledTap::plain, 2, 2 },  { ResampledTap::plain, 1, 2 },
                                { ResampledTap::plain, 1, 1 },  { ResampledTap::scaled, 1, 2 },
                                { ResampledTap::summed, 1, 2 }, { ResampledTap::summed, 1, 1 } };

TEST(ResampledAddWithPeak, EveryWidthGivesTheSamplesAndPeaksOfOneFrameAtATime)
{
    juce::Random random(11);
    constexpr int bufferFrames = 1200;
    std::vector<float> left(bufferFrames), right(bufferFrames);
    for (int i = 0; i < bufferFrames; ++i)
    {
        left[static_cast<std::size_t>(i)] = 2.0f * random.nextFloat() - 1.0f;
        right[static_cast<std::size_t>(i)] = 2.0f * random.nextFloat() - 1.0f;
    }
    using Add = std::array<float, 2> (*)(const ResampledRun&, const ResampledOutputs&);
    const Add widths[] = { &addResampledReturningPeaksFourWide, &addResampledReturningPeaks };

    for (const double increment : steps)
        for (const auto& shape : shapes)
            for (const bool reverse : { false, true })
                for (const std::uint64_t origin : { std::uint64_t { 0 }, std::uint64_t { 0x17fffffffULL } })
                    for (const std::uint64_t firstFrame : { std::uint64_t { 0 }, std::uint64_t { 3 }, std::uint64_t { 77 } })
                        for (int frames = 0; frames <= 40; frames += frames < 20 ? 1 : 19)
                        {
                            ResampledRun run;
                            run.tap = shape.tap;
                            run.tapScale = 0.70710677f;
                            run.sourceCount = shape.sources;
                            run.reverse = reverse;
                            run.origin = origin;
                            run.step = stepOf(increment);
                            run.firstFrame = firstFrame;
                            run.frames = frames;
                            // Just enough readable frames for the last frame's next sample, so
                            // the windowed reads must stop short of the end.
                            const auto last = resampledPhase(origin, run.step, firstFrame + static_cast<std::uint64_t>(std::max(frames, 1)) - 1);
                            run.readableFrames = resampledIndex(last) + 2;
                            const int at = reverse ? run.readableFrames - 1 : 0;
                            run.sources[0] = { left.data() + at, shape.tap == ResampledTap::summed ? right.data() + at : nullptr };
                            run.sources[1] = { right.data() + at, nullptr };
                            ASSERT_LE(run.readableFrames, bufferFrames);

                            SCOPED_TRACE(testing::Message() << "step " << increment << " tap " << static_cast<int>(shape.tap)
                                                            << " sources " << shape.sources << " outputs " << shape.outputs
                                                            << (reverse ? " reversed" : "") << " origin " << origin
                                                            << " from " << firstFrame << " frames " << frames);
                            std::vector<float> expected(2 * 48);
                            for (auto& sample : expected)
                                sample = random.nextFloat() - 0.5f;
                            const auto start = expected;
                            const auto outputsInto = [&](std::vector<float>& into) {
                                ResampledOutputs outputs;
                                outputs.count = shape.outputs;
                                outputs.destinations = { into.data() + 1, into.data() + 48 + 3 };
                                outputs.gains = { 0.8f, -0.35f };
                                return outputs;
                            };
                            const auto expectedPeaks = addResampledReturningPeaksOneByOne(run, outputsInto(expected));
                            for (const auto add : widths)
                                for (const bool measured : { true, false })
                                {
                                    SCOPED_TRACE(testing::Message() << (add == &addResampledReturningPeaks ? "widest" : "four-wide")
                                                                    << (measured ? "" : " unmetered"));
                                    auto rendered = start;
                                    auto outputs = outputsInto(rendered);
                                    outputs.measurePeaks = measured;
                                    const std::array<float, 2> unmetered {};
                                    EXPECT_EQ(add(run, outputs), measured ? expectedPeaks : unmetered);
                                    EXPECT_EQ(std::memcmp(rendered.data(), expected.data(), sizeof(float) * expected.size()), 0);
                                }
                        }
}

// A sweep from 20 Hz to 20 kHz at 44.1 kHz, the right channel a quarter turn behind.
SharedSampleBuffer sweep(int frames)
{
    const double rate = 44100.0;
    const double seconds = frames / rate;
    const double growth = std::log(20000.0 / 20.0);
    return makeSample(2, frames, [=](int channel, int frame) {
        const double t = frame / rate;
        const double phase = 2.0 * testPi * 20.0 * seconds / growth * (std::exp(t / seconds * growth) - 1.0);
        return static_cast<float>(0.9 * std::sin(phase - channel * testPi / 2.0));
    });
}

// The reference resampler: the sample at exact position n x step, interpolated in double
// precision between its neighbours (the last sample held), read backwards when reversed.
double referenceSample(const juce::AudioBuffer<float>& audio, int channel, double step, int n, bool reverse)
{
    const int length = audio.getNumSamples();
    const double position = n * step;
    const int k = static_cast<int>(position);
    const int next = std::min(k + 1, length - 1);
    const auto at = [&](int index) { return static_cast<double>(audio.getSample(channel, reverse ? length - 1 - index : index)); };
    return at(k) + (at(next) - at(k)) * (position - k);
}

TEST(ResampledAddWithPeak, AVoiceReadsASweepAsTheReferenceResamplerDoes)
{
    constexpr int frames = 3 * 44100;
    const auto audio = sweep(frames);
    struct Case
    {
        double hostRate;
        double pitchRatio;
        bool reverse;
    };
    const Case cases[] = { { 48000.0, 1.0, false },           { 32000.0, 1.0, false },
                           { 48000.0, std::pow(2.0, -1.0), false }, { 48000.0, std::pow(2.0, 7.0 / 12.0), false },
                           { 44100.0, std::pow(2.0, 19.0 / 12.0), false }, { 48000.0, 1.0, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz x " << c.pitchRatio << (c.reverse ? " reversed" : ""));
        auto start = oneShot(frames);
        start.sourceSampleRate = 44100.0;
        start.hostSampleRate = c.hostRate;
        start.pitchRatio = c.pitchRatio;
        start.reverse = c.reverse;
        PadAuditionVoice voice;
        ASSERT_TRUE(voice.prepare(domain::PadTrackId("pad-track-1-1"), audio, start));
        ASSERT_TRUE(voice.canUseFastOneShotRenderPath());
        const double step = voice.sampleIncrement();
        const int played = static_cast<int>(std::ceil(frames / step));
        const auto out = renderVoice(voice, played + 100, 2, 512);

        double worst = 0.0;
        int worstFrame = 0;
        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < played + 100; ++n)
            {
                const double expected = n < played ? referenceSample(*audio, channel, step, n, c.reverse) : 0.0;
                const double error = std::abs(out.getSample(channel, n) - expected);
                if (error > worst)
                {
                    worst = error;
                    worstFrame = n;
                }
            }
        EXPECT_LE(worst, 1.0e-6) << "at frame " << worstFrame;
        EXPECT_FALSE(voice.isActive());
    }
}

} // namespace
} // namespace nolk::audio::test
