#include "tests/audio/KvistEffectProcessorTestFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nolk::audio::kvist::test
{
namespace
{

using Delay = KvistProcessorTest;
using TapeDelay = KvistProcessorTest;
using Reverb = KvistProcessorTest;

struct DelayCase
{
    float time;
    double sampleRate;
    float feedback;
    int delaySamples;
};

// Dry at unity, the first echo at 0.7 exactly one delay later, the next at 0.7 × feedback gain.
TEST_F(Delay, EchoesAnImpulseAfterTheSetTime)
{
    const std::vector<DelayCase> cases {
        { 0.0f, 48000.0, 0.0f, 1 },
        { 1.0f, 48000.0, 0.0f, 48000 },
        { 0.25f, 44100.0, 0.0f, 11025 },
        { 0.01f, 48000.0, 1.0f, 480 },
        { 0.01f, 48000.0, 0.5f, 480 },
    };
    for (const auto& c : cases)
    {
        makeProcessor(InsertEffectType::delay, { 1.0f, c.time, c.feedback }, c.sampleRate);
        const auto output = run(impulse(1, 2 * c.delaySamples + 16));
        const float secondEcho = 0.7f * 0.9f * c.feedback;

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            float expected = 0.0f;
            if (i == 0)
                expected = 1.0f;
            else if (i == c.delaySamples)
                expected = 0.7f;
            else if (i == 2 * c.delaySamples)
                expected = secondEcho;
            ASSERT_NEAR(output.getSample(0, i), expected, 1e-6) << "time " << c.time << " at " << i;
        }
    }
}

// Audio from before a reset stays in the history but is never heard.
TEST_F(Delay, AfterAResetTheFirstEchoComesOneDelayAfterTheFirstSample)
{
    makeProcessor(InsertEffectType::delay, { 1.0f, 0.1f, 0.8f });
    run(noise(2, 48000));
    processor->reset();

    const auto output = run(impulse(2, 9700));
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ(output.getSample(channel, 0), 1.0f);
        EXPECT_EQ(peak(output, channel, 1, 4799), 0.0f);
        EXPECT_FLOAT_EQ(output.getSample(channel, 4800), 0.7f);
        EXPECT_EQ(peak(output, channel, 4801, 4799), 0.0f);
        EXPECT_NEAR(output.getSample(channel, 9600), 0.7f * 0.72f, 1e-6);
    }
}

// A ramp makes the read position visible: the echo of x[n] = n·s is (n − delay)·s.
TEST_F(Delay, ATimeChangeGlidesWithA60MillisecondTimeConstant)
{
    constexpr float slope = 1.0e-5f;
    constexpr int warmUp = 24000;
    constexpr int glideBlock = 16384;
    makeProcessor(InsertEffectType::delay, { 1.0f, 0.1f, 0.0f }, testSampleRate, glideBlock, 1);

    juce::AudioBuffer<float> signal(1, warmUp + glideBlock);
    for (int i = 0; i < signal.getNumSamples(); ++i)
        signal.setSample(0, i, static_cast<float>(i) * slope);
    const auto input = signal;

    juce::AudioBuffer<float> first(signal.getArrayOfWritePointers(), 1, 0, warmUp);
    processInBlocks(*processor, first);
    // One long block lets the 24 ms parameter smoothing arrive at once, leaving only the glide.
    processor->setParam(1, 0.3f);
    juce::AudioBuffer<float> second(signal.getArrayOfWritePointers(), 1, warmUp, glideBlock);
    processor->process(second);

    const auto delayAt = [&] (int n) {
        const int index = warmUp + n;
        const double echo = (signal.getSample(0, index) - input.getSample(0, index)) / 0.7;
        return index - echo / slope;
    };
    const double glide = std::exp(-1.0 / (0.06 * testSampleRate));
    double previous = delayAt(-1);
    EXPECT_NEAR(previous, 4800.0, 0.05);
    for (int n = 0; n < glideBlock; ++n)
    {
        const double expected = 14400.0 + (4800.0 - 14400.0) * std::pow(glide, n + 1);
        const double actual = delayAt(n);
        ASSERT_NEAR(actual, expected, 0.05) << n;
        ASSERT_LT(actual - previous, 3.4) << n; // bends, never jumps
        previous = actual;
    }
    EXPECT_NEAR(delayAt(2879), 14400.0 - 9600.0 / std::exp(1.0), 0.5);
}

// The tone smoother shapes the echo into a decaying one-pole response, exactly when nothing
// moves the read position.
TEST_F(TapeDelay, WithoutFlutterTheEchoSitsExactlyOnTheDelay)
{
    const float tone = 0.08f + 0.42f * 0.5f;
    makeProcessor(InsertEffectType::tapeDelay, { 1.0f, 0.1f, 0.0f, 0.5f, 0.0f });
    const auto output = run(impulse(2, 6000));

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ(peak(output, channel, 1, 4799), 0.0f);
        for (int j = 0; j < 200; ++j)
            ASSERT_NEAR(output.getSample(channel, 4800 + j), 0.6f * tone * std::pow(1.0f - tone, static_cast<float>(j)), 1e-6)
                << j;
    }

    // With flutter the read position wanders, and the two channels wander out of step.
    makeProcessor(InsertEffectType::tapeDelay, { 1.0f, 0.1f, 0.0f, 0.5f, 1.0f });
    const auto input = sine(2, 9600, 300.0);
    const auto fluttered = run(input);
    float channelDifference = 0.0f;
    for (int i = 4800; i < 9600; ++i)
        channelDifference = std::max(channelDifference, std::fabs(fluttered.getSample(0, i) - fluttered.getSample(1, i)));
    EXPECT_GT(channelDifference, 0.01f);
}

TEST_F(Reverb, ProcessesOnlyTheFirstTwoChannelsAndPassesDryAtUnity)
{
    makeProcessor(InsertEffectType::reverb, { 1.0f, 0.8f });
    const auto input = impulse(3, 24000);
    const auto output = run(input);
    EXPECT_EQ(maxAbsDifference(output, input, 2), 0.0f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT(rms(output, channel, 2400, 9600), 1.0e-4f) << channel; // a tail after the impulse

    // With Mix 0 the wet path is silent and the dry path exact.
    makeProcessor(InsertEffectType::reverb, { 0.0f });
    const auto sineInput = sine(2, 4096, 440.0);
    const auto dry = run(sineInput);
    EXPECT_EQ(maxAbsDifference(dry, sineInput, 0), 0.0f);
    EXPECT_EQ(maxAbsDifference(dry, sineInput, 1), 0.0f);

    makeProcessor(InsertEffectType::reverb, { 0.5f }, testSampleRate, testBlockSize, 1);
    const auto mono = run(impulse(1, 4800));
    EXPECT_GT(rms(mono, 0, 2400, 2400), 1.0e-5f);
}

} // namespace
} // namespace nolk::audio::kvist::test
