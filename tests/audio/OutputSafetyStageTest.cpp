/*
 * Checks the last step before the output: silencing non-finite samples, blocking DC, trimming by
 * 0.9 and bending what is still too loud to stay within 0.98. Small cases with values worked out
 * by hand come first, for the clip curve, for passing samples through and for the recovery of a
 * channel after bad input. A plain reference that checks each sample then runs beside the real
 * stage on random blocks and must agree with it bit for bit. Both keep their blocker state from
 * block to block, so they have to see the same blocks in the same order.
 */
#include "audio/engine/OutputSafetyStage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace nolk::audio
{
namespace
{

constexpr double twoPi = 6.283185307179586;

// Every channel gets the same wave, starting at phase 0. At 0.25 cycles per sample the values run
// 0, 1, 0, -1 times the amplitude; at 0.0005 one cycle takes 2000 samples, so 4096 samples hold
// about two.
juce::AudioBuffer<float> sine(int channels, int numSamples, double cyclesPerSample, float amplitude)
{
    juce::AudioBuffer<float> buffer(channels, numSamples);
    for (int channel = 0; channel < channels; ++channel)
        for (int index = 0; index < numSamples; ++index)
            buffer.setSample(channel, index,
                             amplitude * static_cast<float>(std::sin(twoPi * cyclesPerSample * index)));
    return buffer;
}

// The largest absolute value over all channels, or 0 for a buffer without channels.
float largestMagnitude(const juce::AudioBuffer<float>& buffer)
{
    float largest = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        largest = std::max(largest, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
    return largest;
}

TEST(OutputSafetyStage, TrimmedValuesUpToTheThresholdPassUnshaped)
{
    // The threshold belongs to the untouched range: 0.9 comes back as the very same float. The
    // count of clipped samples relies on this, since it takes any changed value as clipped.
    for (const float value : { 0.0f, 0.25f, -0.5f, 0.9f, -0.9f })
        EXPECT_EQ(OutputSafetyStage::softClip(value), value) << value;
    // Just above the threshold the result must already be larger than 0.9, so the curve does not
    // step back where it begins. Huge values may reach 0.98 but not pass it.
    for (const float value : { 0.9001f, 0.95f, 1.0f, 3.0f, 1e30f })
    {
        EXPECT_GT(OutputSafetyStage::softClip(value), 0.9f) << value;
        EXPECT_LE(OutputSafetyStage::softClip(value), 0.98f) << value;
        // The curve is odd, so positive and negative peaks are bent alike.
        EXPECT_EQ(OutputSafetyStage::softClip(-value), -OutputSafetyStage::softClip(value)) << value;
    }
}

// What an engine rendering into a file keeps: every finite sample as it is, loud ones
// included; only non-finite ones are silenced.
TEST(OutputSafetyStage, PassingThroughLeavesFiniteSamplesAsTheyAre)
{
    juce::AudioBuffer<float> buffer(2, 4);
    const float left[] = { 0.5f, -1.75f, std::numeric_limits<float>::quiet_NaN(), 0.25f };
    const float right[] = { std::numeric_limits<float>::infinity(), 0.125f, -0.5f, 3.0f };
    buffer.copyFrom(0, 0, left, 4);
    buffer.copyFrom(1, 0, right, 4);

    OutputSafetyStage stage;
    // The peaks are those after silencing: the infinity on the right does not count, which leaves
    // 3.0, and on the left the largest magnitude is that of -1.75.
    const auto peak = stage.passThrough(buffer, 4);

    EXPECT_EQ(buffer.getSample(0, 1), -1.75f);
    EXPECT_EQ(buffer.getSample(0, 2), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 0), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 3), 3.0f);
    EXPECT_EQ(peak.left, 1.75f);
    EXPECT_EQ(peak.right, 3.0f);
    EXPECT_EQ(stage.takeNonFiniteSamples(), 2);
    // Taking the count also resets it, so a second call without new samples gives 0.
    EXPECT_EQ(stage.takeNonFiniteSamples(), 0);
}

// Sines of any level and a range of frequencies never leave above 0.98, and the returned
// peaks are the largest output magnitudes.
TEST(OutputSafetyStage, NothingLeavesAboveTheCeiling)
{
    for (const float amplitude : { 1.0f, 2.0f, 1000.0f })
        for (const double cycles : { 0.0005, 0.01, 0.25, 0.5 })
        {
            // A new stage for each combination, because the blocker would otherwise carry the end
            // of one sine into the start of the next.
            auto stage = std::make_unique<OutputSafetyStage>();
            auto buffer = sine(2, 4096, cycles, amplitude);
            const auto peak = stage->process(buffer, 4096);
            EXPECT_LE(largestMagnitude(buffer), OutputSafetyStage::ceiling) << amplitude << " " << cycles;
            EXPECT_EQ(peak.left, buffer.getMagnitude(0, 0, 4096));
            EXPECT_EQ(peak.right, buffer.getMagnitude(1, 0, 4096));
        }
}

// A non-finite sample is silenced before the DC blocker and clears that channel's blocker, so
// the next sample passes as from rest; a blocker overflowed by finite giants recovers too.
TEST(OutputSafetyStage, NonFiniteSamplesBecomeSilenceAndTheChannelRecovers)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float first;
        float second;
    };
    // The giants are finite when they arrive. The first leaves about 3e38 in the blocker; the
    // second subtracts that from -3e38, which goes beyond the range of a float and becomes minus
    // infinity. The overflow thus arises inside the blocker, and a check of the input alone would
    // miss it.
    for (const Case& row : { Case { "nan", nan, nan }, Case { "inf", inf, inf }, Case { "minusInf", -inf, -inf },
                             Case { "finiteGiants", 3e38f, -3e38f } })
    {
        SCOPED_TRACE(row.name);
        OutputSafetyStage stage;
        juce::AudioBuffer<float> buffer(2, 6);
        buffer.clear();
        for (int channel = 0; channel < 2; ++channel)
        {
            buffer.setSample(channel, 0, 0.5f); // leaves state in the blocker
            buffer.setSample(channel, 1, row.first);
            buffer.setSample(channel, 2, row.second);
            buffer.setSample(channel, 3, 0.5f);
            buffer.setSample(channel, 4, 0.5f);
        }
        stage.process(buffer, 6);
        for (int index = 0; index < 6; ++index)
            EXPECT_TRUE(std::isfinite(buffer.getSample(0, index))) << index;
        // The second bad sample leaves as exact silence in each row, whether it came in non-finite
        // or only became so in the blocker.
        EXPECT_EQ(buffer.getSample(0, 2), 0.0f);
        // From rest: y = x, then y = x - x + 0.995 x.
        EXPECT_FLOAT_EQ(buffer.getSample(0, 3), 0.45f);
        EXPECT_FLOAT_EQ(buffer.getSample(0, 4), 0.995f * 0.45f);
    }
}

// The stage with every sample checked, as it first ran: the faster paths must give exactly this.
struct CheckedSafetyReference
{
    // For each blocked channel the previous input at [0] and the previous output at [1]. Zeros
    // mean a channel at rest.
    std::array<std::array<float, 2>, OutputSafetyStage::dcBlockedChannelCount> blockers {};
    std::int64_t clipped { 0 };

    // Works in place and returns the peak of the finished samples. It has to be called once per
    // channel and block, in order, as the blocker continues where the last block ended.
    float processChannel(float* data, int numSamples, int channel)
    {
        // Channels beyond the blocked ones get no blocker; they are still silenced, trimmed and
        // clipped.
        auto* blocker = channel < OutputSafetyStage::dcBlockedChannelCount ? &blockers[static_cast<std::size_t>(channel)]
                                                                           : nullptr;
        float peak = 0.0f;
        for (int index = 0; index < numSamples; ++index)
        {
            float x = data[index];
            // This has to come before the blocker: its output feeds back into the next sample, so
            // a single NaN would stay in the channel for good.
            if (! std::isfinite(x))
            {
                x = 0.0f;
                if (blocker != nullptr)
                    *blocker = {};
            }
            if (blocker != nullptr)
            {
                const float y = x - (*blocker)[0] + OutputSafetyStage::dcBlockerCoefficient * (*blocker)[1];
                *blocker = { x, y };
                x = y;
            }
            float trimmed = x * OutputSafetyStage::trimGain;
            // Catches finite input whose difference or feedback overflowed. The state is cleared
            // too, since it holds the overflowed value.
            if (! std::isfinite(trimmed))
            {
                trimmed = 0.0f;
                if (blocker != nullptr)
                    *blocker = {};
            }
            data[index] = OutputSafetyStage::softClip(trimmed);
            // Clipped means changed by softClip. The comparison is with the trimmed value, so the
            // trim itself does not count, and NaN, which differs even from itself, is already gone
            // here.
            clipped += data[index] != trimmed ? 1 : 0;
            peak = std::max(peak, std::abs(data[index]));
        }
        return peak;
    }
};

// One to seventeen channels (the last past the blockers) of quiet, loud, giant and non-finite
// samples in blocks of changing size: the output, the peaks and the count of clipped samples
// are bit for bit those of the stage that checks every sample.
TEST(OutputSafetyStage, EveryPathGivesExactlyWhatCheckingEverySampleGives)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int channels : { 1, 2, 3, 17 })
    {
        SCOPED_TRACE(channels);
        OutputSafetyStage stage;
        CheckedSafetyReference reference;
        // Seeded with the channel count, so each run of the test gets the same blocks and a
        // failure can be repeated.
        juce::Random random(channels);
        for (int block = 0; block < 60; ++block)
        {
            const int samples = 1 + random.nextInt(700);
            // Every fifth block is loud; of the others, those divisible by seven are giant (7, 14,
            // 21, 28, 42, 49, 56) and the rest are quiet. A quiet block after a giant one starts
            // with the giant's state in the blocker, so the stage may not choose its path by the
            // input alone.
            const float level = block % 5 == 0 ? 40.0f : block % 7 == 0 ? 2.0e30f : 0.7f;
            juce::AudioBuffer<float> input(channels, samples);
            for (int channel = 0; channel < channels; ++channel)
                for (int index = 0; index < samples; ++index)
                    input.setSample(channel, index, level * (2.0f * random.nextFloat() - 1.0f) + 0.05f);
            // Blocks 4, 13, 22 and so on get one NaN in the middle of the last channel; block 49
            // is giant as well. The blocks after it show whether the state was cleared in the same
            // way.
            if (block % 9 == 4)
                input.setSample(channels - 1, samples / 2, nan);

            // Copied before the stage runs, because both work in place.
            auto expected = input;
            MixerStereoPeak expectedPeak;
            for (int channel = 0; channel < channels; ++channel)
            {
                const float channelPeak = reference.processChannel(expected.getWritePointer(channel), samples, channel);
                // A single channel counts for both sides, a second one replaces the right side,
                // and further channels do not enter the peak.
                if (channel == 0)
                    expectedPeak.left = expectedPeak.right = channelPeak;
                else if (channel == 1)
                    expectedPeak.right = channelPeak;
            }
            const auto peak = stage.process(input, samples);

            // Compares bytes and not values, so even a zero with the other sign would be a
            // difference.
            for (int channel = 0; channel < channels; ++channel)
                ASSERT_EQ(std::memcmp(input.getReadPointer(channel), expected.getReadPointer(channel),
                                      sizeof(float) * static_cast<std::size_t>(samples)),
                          0)
                    << "block " << block << " channel " << channel;
            EXPECT_EQ(peak, expectedPeak) << "block " << block;
            EXPECT_EQ(stage.softClippedSamples(), reference.clipped) << "block " << block;
        }
    }
}

TEST(OutputSafetyStage, OneChannelMetersBothSidesAndNothingToProcessMetersZero)
{
    OutputSafetyStage stage;
    juce::AudioBuffer<float> mono(1, 8);
    mono.clear();
    mono.setSample(0, 0, -0.5f);
    const auto peak = stage.process(mono, 8);
    // From rest the first sample passes the blocker whole: -0.5 * 0.9 = -0.45. What follows it is
    // only the blocker's small remainder of about 0.0025 before the trim, so the first sample sets
    // the peak.
    EXPECT_FLOAT_EQ(peak.left, 0.45f);
    EXPECT_EQ(peak.left, peak.right);

    // This buffer has no channels although 8 samples are asked for, and the next call has a
    // channel but no samples. Both answer with zero and not with the peak of the block before.
    juce::AudioBuffer<float> empty;
    EXPECT_EQ(stage.process(empty, 8), MixerStereoPeak {});
    EXPECT_EQ(stage.process(mono, 0), MixerStereoPeak {});
}

} // namespace
} // namespace nolk::audio
