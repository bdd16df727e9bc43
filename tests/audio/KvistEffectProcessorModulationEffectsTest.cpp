/*
 * Checks the ring modulator, vinyl simulation, flanger and phaser through the properties their
 * settings promise. The ring modulator is compared with its formula, computed sample by sample.
 * The others are compared with their own input or with a second processor given the same type,
 * parameters and preparation. A second processor is a valid reference only while both receive the
 * same audio in the same order, and for the vinyl simulation only with its noise at zero.
 */
#include "tests/audio/KvistEffectProcessorTestFixture.h"

#include <cmath>
#include <vector>

namespace nolk::audio::kvist::test
{
namespace
{

using RingMod = KvistProcessorTest;
using VinylSim = KvistProcessorTest;
using ChorusAndPhaser = KvistProcessorTest;

struct RingModCase
{
    float frequency;
    float mix;
};

// Both channels share one oscillator, so the reference advances its phase once per sample frame,
// after both channels have used it.
TEST_F(RingMod, MixesTheInputWithItsProductWithASharedSine)
{
    for (const auto& c : std::vector<RingModCase> { { 0.25f, 0.0f }, { 0.25f, 1.0f }, { 1.0f, 0.5f } })
    {
        makeProcessor(InsertEffectType::ringMod, { c.frequency, c.mix });
        const auto input = noise(2, 4096);
        const auto output = run(input);

        // The frequency parameter maps linearly to 18..1600 Hz; 0.25 gives 413.5 Hz. The phase
        // starts at 0 after every setup, so with Mix 1 the first output sample is 0.
        const double step = juce::MathConstants<double>::twoPi * (18.0 + 1582.0 * c.frequency) / testSampleRate;
        double phase = 0.0;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                const float x = input.getSample(channel, i);
                const float expected = x * (1.0f - c.mix) + static_cast<float>(x * std::sin(phase)) * c.mix;
                ASSERT_NEAR(output.getSample(channel, i), expected, 1e-5) << c.mix << " at " << i;
            }
            phase = std::fmod(phase + step, juce::MathConstants<double>::twoPi);
        }
        // The tolerance above would hide small rounding, but a mix of zero has to return the input
        // bit for bit.
        if (c.mix == 0.0f)
        {
            EXPECT_EQ(maxAbsDifference(output, input, 0), 0.0f);
        }
    }
}

struct NoiseCase
{
    float noise;
    bool silent;
};

// Two processors draw from differently seeded generators, so only noise makes them differ.
TEST_F(VinylSim, NoiseZeroAddsNeitherHissNorCrackle)
{
    for (const auto& c : std::vector<NoiseCase> { { 0.0f, true }, { 1.0f, false } })
    {
        makeProcessor(InsertEffectType::vinylSim, { 0.5f, c.noise, 0.4f, 0.5f });
        KvistEffectProcessor other;
        configure(other, InsertEffectType::vinylSim, { 0.5f, c.noise, 0.4f, 0.5f });
        other.prepare(testSampleRate, testBlockSize, 2);

        // Silence reveals added noise directly: with the noise parameter at 0 the output must be
        // exactly zero for the whole second.
        const auto quiet = run(silence(2, 48000));
        auto otherQuiet = silence(2, 48000);
        processInBlocks(other, otherQuiet);
        EXPECT_EQ(peak(quiet, 0) == 0.0f, c.silent) << c.noise;

        auto music = sine(2, 4800, 220.0);
        auto otherMusic = music;
        // Both processors have been through the same silence by now, so apart from their
        // generators they are in the same state when the sine starts.
        processInBlocks(*processor, music);
        processInBlocks(other, otherMusic);
        EXPECT_EQ(maxAbsDifference(music, otherMusic, 1) == 0.0f, c.silent) << c.noise;
    }
}

TEST_F(VinylSim, AtAmountZeroStillSoftClipsAndFilters)
{
    makeProcessor(InsertEffectType::vinylSim, { 0.0f, 0.0f, 0.0f, 0.0f });
    // An input peak of 4 must come out near 1. The first 100 ms are left out of the peak so that
    // the start-up of the filters does not count.
    const auto loud = run(sine(2, 9600, 1000.0, 4.0f));
    EXPECT_LT(peak(loud, 0, 4800), 1.2f);
    EXPECT_GT(peak(loud, 0, 4800), 0.8f);

    // The 18 Hz high-pass removes a constant offset.
    makeProcessor(InsertEffectType::vinylSim, { 0.0f, 0.0f, 0.0f, 0.0f });
    // Only the last 100 ms of the second are measured, long after an 18 Hz high-pass has let a
    // constant 0.5 decay.
    const auto offset = run(constant(2, 48000, 0.5f));
    EXPECT_LT(rms(offset, 0, 43200, 4800), 0.01f);
}

struct MixCase
{
    InsertEffectType type;
    float mix;
    bool dryAfterRamp;
};

// The framework glides its mix for 50 ms after the first setting, so the check starts later.
TEST_F(ChorusAndPhaser, MixZeroIsDryAndMixOneIsWet)
{
    const std::vector<MixCase> cases {
        { InsertEffectType::flanger, 0.0f, true },
        { InsertEffectType::flanger, 1.0f, false },
        { InsertEffectType::phaser, 0.0f, true },
        { InsertEffectType::phaser, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        makeProcessor(c.type, { 0.7f, c.mix });
        const auto input = sine(2, 19200, 700.0);
        const auto output = run(input);
        // Starts 100 ms in, twice the length of the mix glide, and runs to the end of the buffer.
        // A dry result must match the input exactly from there on.
        const float difference = maxAbsDifference(output, input, 0, 4800, 14400);
        if (c.dryAfterRamp)
            EXPECT_EQ(difference, 0.0f) << static_cast<int>(c.type);
        else
            EXPECT_GT(difference, 0.05f) << static_cast<int>(c.type);
    }
}

// After stereo blocks a mono block starts the mono chorus or phaser clean, as a fresh one would.
TEST_F(ChorusAndPhaser, AMonoBlockAfterStereoOnesStartsLikeAFreshProcessor)
{
    for (auto type : { InsertEffectType::flanger, InsertEffectType::phaser })
    {
        makeProcessor(type, { 0.6f, 0.8f });
        // Noise and then a sine leave state behind in the stereo path, which the mono block must
        // not pick up.
        run(noise(2, 4096));
        run(sine(2, 2048, 300.0));

        KvistEffectProcessor fresh;
        configure(fresh, type, { 0.6f, 0.8f });
        // Prepared for two channels like the processor under test, so the channel count of the
        // buffer alone selects the mono path in both.
        fresh.prepare(testSampleRate, testBlockSize, 2);

        const auto input = sine(1, 4096, 500.0);
        const auto output = run(input);
        auto expected = input;
        processInBlocks(fresh, expected);
        EXPECT_EQ(maxAbsDifference(output, expected, 0), 0.0f) << static_cast<int>(type);
        // Guards against a false match in which both processors simply return the input.
        EXPECT_GT(maxAbsDifference(output, input, 0), 0.01f);
    }
}

// The framework processors hold one prepared block; longer blocks run in pieces of that size.
TEST_F(ChorusAndPhaser, BlocksLongerThanPreparedMatchPreparedSizeBlocks)
{
    for (auto type : { InsertEffectType::flanger, InsertEffectType::phaser, InsertEffectType::vinylSim })
    {
        // The second value is the vinyl simulation's noise setting. It has to be 0, or the
        // differently seeded generators would make the two outputs differ.
        const std::initializer_list<float> params { 0.6f, 0.0f, 0.7f, 0.3f };
        makeProcessor(type, params);
        KvistEffectProcessor reference;
        configure(reference, type, params);
        reference.prepare(testSampleRate, testBlockSize, 2);

        const auto input = noise(2, 3000);
        // One block of 3000 samples against five of 512 and a last one of 440. The parameters stay
        // put during the run, so the block length does not change any smoothing.
        const auto output = run(input, 3000);
        auto expected = input;
        processInBlocks(reference, expected, testBlockSize);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LT(maxAbsDifference(output, expected, channel), 1.0e-6f) << static_cast<int>(type);
    }
}

TEST_F(ChorusAndPhaser, ChannelsBeyondTheSecondStayDry)
{
    for (auto type : { InsertEffectType::flanger, InsertEffectType::phaser })
    {
        // Mix 1 makes the processed channels differ clearly from the input, so an exact match on
        // the third channel shows that it was left alone.
        makeProcessor(type, { 0.6f, 1.0f });
        const auto input = sine(3, 4800, 800.0);
        const auto output = run(input);
        EXPECT_GT(maxAbsDifference(output, input, 1), 0.01f) << static_cast<int>(type);
        EXPECT_EQ(maxAbsDifference(output, input, 2), 0.0f) << static_cast<int>(type);
    }
}
} // namespace
} // namespace nolk::audio::kvist::test
