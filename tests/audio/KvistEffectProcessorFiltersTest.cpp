/*
 * Checks the filter and equaliser types of the insert processor, sample by sample against
 * framework filters and by level with steady sines. The comparison tests set up the fixture's
 * processor with normalised parameters, run a buffer through it in place, and run a copy of the
 * same input through a reference holding the expected frequency, resonance and gain. Processor and
 * reference both keep state between blocks, so they must be given the same segments in the same
 * order. Parameters are changed between blocks, because smoothing and cutoff glides advance once
 * per block.
 */
#include "tests/audio/KvistEffectProcessorTestFixture.h"

#include <cmath>
#include <vector>

namespace nolk::audio::kvist::test
{
namespace
{

using Filters = KvistProcessorTest;
using Equaliser = KvistProcessorTest;

// A framework filter set up by hand, to compare the processor with.
struct ReferenceFilter
{
    // Prepared for one channel and for the longest segment the tests run. A new object starts from
    // cleared state, which matches a processor that has just been set up.
    ReferenceFilter(juce::dsp::StateVariableTPTFilterType type)
    {
        filter.prepare({ testSampleRate, 16384, 1 });
        filter.setType(type);
    }

    // Cutoff and resonance are set once and held for the whole segment, while the filter state
    // carries on from the previous call. Successive segments therefore have to follow each other
    // without gaps.
    void run(juce::AudioBuffer<float>& buffer, int start, int length, float cutoff, float resonance)
    {
        filter.setCutoffFrequency(cutoff);
        filter.setResonance(resonance);
        for (int i = start; i < start + length; ++i)
            buffer.setSample(0, i, filter.processSample(0, buffer.getSample(0, i)));
    }

    juce::dsp::StateVariableTPTFilter<float> filter;
};

// Cutoff 0 → 1 arrives at once through one long block (the 24 ms parameter smoothing is then
// complete); the filter itself still glides 0.35 of the way per block.
TEST_F(Filters, LowPassCutoffGlidesAFixedShareOfTheDistancePerBlock)
{
    // Cutoff 0 stands for 220 Hz and 1 for 9000 Hz. The prepared size of 16384 lets the long block
    // through whole; at 48 kHz it lasts about 341 ms, some 14 time constants of the parameter
    // smoothing.
    makeProcessor(InsertEffectType::filterLowPass, { 0.0f, 0.0f, 0.0f }, testSampleRate, 16384, 1);
    const std::vector<int> blocks { 512, 16384, 512, 512, 512 };
    // One cutoff per block. From 220 Hz the first glide step covers 0.35 × 8780 = 3073 Hz and
    // lands on 3293 Hz, leaving 5707 Hz. Each further block leaves 0.65 of the remaining distance,
    // which gives about 5290, 6589 and 7433 Hz.
    const std::vector<float> cutoffs { 220.0f, 3293.0f, 3293.0f + 0.35f * (9000.0f - 3293.0f),
                                       9000.0f - 5707.0f * 0.65f * 0.65f, 9000.0f - 5707.0f * 0.65f * 0.65f * 0.65f };

    auto input = noise(1, 20000);
    auto output = input;
    auto expected = input;
    ReferenceFilter reference(juce::dsp::StateVariableTPTFilterType::lowpass);
    int start = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b)
    {
        // The step has to follow a processed block, because the first block after setup starts on
        // its targets without gliding.
        if (b == 1)
            processor->setParam(0, 1.0f);
        // A view into the output's own samples, so processing it writes straight into the segment
        // compared below.
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 1, start, blocks[b]);
        processor->process(block);
        reference.run(expected, start, blocks[b], cutoffs[b], 0.2f);
        EXPECT_LT(maxAbsDifference(output, expected, 0, start, blocks[b]), 2.0e-4f) << "block " << b;
        start += blocks[b];
    }
}

// The band-pass glides like the low-pass; Drive adds the body filter (cutoff 0.42 × fc within
// 70..240 Hz) to the low-pass output.
TEST_F(Filters, BandPassAndDriveFollowTheirReferenceFilters)
{
    // The first block must already run at the full settings: 2340 Hz and resonance 1.75 for two
    // parameters of 0.5. A glide from some other cutoff would show as a difference.
    makeProcessor(InsertEffectType::filterBandPass, { 0.5f, 0.5f }, testSampleRate, testBlockSize, 1);
    auto output = noise(1, testBlockSize);
    auto expected = output;
    processor->process(output);
    ReferenceFilter(juce::dsp::StateVariableTPTFilterType::bandpass).run(expected, 0, testBlockSize, 2340.0f, 1.75f);
    EXPECT_LT(maxAbsDifference(output, expected, 0), 1.0e-4f);

    makeProcessor(InsertEffectType::filterLowPass, { 0.1f, 0.0f, 1.0f }, testSampleRate, testBlockSize, 1);
    // For 0.1 the curve gives 220 + 8780 × 0.0126, about 330 Hz. The body filter then sits at 0.42
    // × 330, about 139 Hz, inside its 70..240 Hz range, so the limits play no part here.
    const float cutoff = 220.0f + 8780.0f * std::pow(0.1f, 1.9f);
    const auto input = noise(1, testBlockSize);
    output = input;
    processor->process(output);
    auto lowPass = input;
    auto body = input;
    // Both references filter the unprocessed input side by side; the body is not taken from the
    // low-passed signal. At full Drive it is added with a gain of 1.2.
    ReferenceFilter(juce::dsp::StateVariableTPTFilterType::lowpass).run(lowPass, 0, testBlockSize, cutoff, 0.2f);
    ReferenceFilter(juce::dsp::StateVariableTPTFilterType::lowpass).run(body, 0, testBlockSize, 0.42f * cutoff, 0.62f);
    for (int i = 0; i < testBlockSize; ++i)
        ASSERT_NEAR(output.getSample(0, i), lowPass.getSample(0, i) + 1.2f * body.getSample(0, i), 1.0e-4f) << i;
}

TEST_F(Filters, HighPassFollowsACutoffStepAtOnce)
{
    makeProcessor(InsertEffectType::filterHighPass, { 0.0f, 1.0f }, testSampleRate, 16384, 1);
    auto output = noise(1, 512 + 16384);
    auto expected = output;
    ReferenceFilter reference(juce::dsp::StateVariableTPTFilterType::highpass);

    juce::AudioBuffer<float> first(output.getArrayOfWritePointers(), 1, 0, 512);
    processor->process(first);
    reference.run(expected, 0, 512, 24.0f, 1.18f);
    // Steps the cutoff from 24 to 8200 Hz. The second block is long enough for the parameter
    // smoothing to finish, so a filter glide of 0.35 like the low-pass's would leave the cutoff
    // near 2886 Hz and fail the comparison.
    processor->setParam(0, 1.0f);
    juce::AudioBuffer<float> second(output.getArrayOfWritePointers(), 1, 512, 16384);
    processor->process(second);
    reference.run(expected, 512, 16384, 8200.0f, 1.18f);
    EXPECT_LT(maxAbsDifference(output, expected, 0), 2.0e-4f);
}

// The cutoff is the normalised parameter, while the two test tones are in hertz.
struct PassBandCase
{
    InsertEffectType type;
    float cutoff;
    double passedHz;
    double stoppedHz;
};

// Each family passes what it should and removes what it should, on both channels.
TEST_F(Filters, PassAndStopBands)
{
    const std::vector<PassBandCase> cases {
        { InsertEffectType::filterLowPass, 0.0f, 60.0, 6000.0 },
        { InsertEffectType::filterHighPass, 0.6f, 12000.0, 100.0 },
        { InsertEffectType::filterBandPass, 0.5f, 2340.0, 60.0 },
    };
    for (const auto& c : cases)
    {
        for (double frequency : { c.passedHz, c.stoppedHz })
        {
            makeProcessor(c.type, { c.cutoff, 0.3f });
            const auto output = run(sine(2, 9600, frequency));
            // Only the second half is measured, 100 ms after the start, so the filter has settled.
            // The divisor is the RMS of a sine with amplitude 0.5, which makes 1 an unchanged
            // level.
            const float gain = rms(output, 1, 4800, 4800) / (0.5f / std::sqrt(2.0f));
            if (frequency == c.passedHz)
                EXPECT_GT(gain, 0.7f) << static_cast<int>(c.type) << " at " << frequency;
            else
                EXPECT_LT(gain, 0.05f) << static_cast<int>(c.type) << " at " << frequency;
        }
    }
}

// The gain is the normalised parameter, with 0.5 as 0 dB.
struct NeutralGainCase
{
    float gain;
    bool unchanged;
};

TEST_F(Equaliser, GainsWithinFiveHundredthsOfADecibelOfZeroLeaveTheBufferUnchanged)
{
    // The parameter spans 30 dB per unit (0.8 is +9 dB, 0.9 is +12 dB). So 0.5016 and 0.4984 are
    // ±0.048 dB and count as neutral, while 0.502 is 0.06 dB and must be heard.
    const std::vector<NeutralGainCase> cases { { 0.5f, true }, { 0.5016f, true }, { 0.4984f, true }, { 0.502f, false },
                                               { 0.0f, false } };
    for (auto type : { InsertEffectType::eqLow, InsertEffectType::eqMid, InsertEffectType::eqHigh })
        for (const auto& c : cases)
        {
            makeProcessor(type, { c.gain });
            const auto input = noise(2, 2048);
            const auto output = run(input);
            // Neutral means bit-identical, not merely close. The comparison works both ways: a
            // gain outside the neutral range has to alter at least one sample.
            EXPECT_EQ(maxAbsDifference(output, input, 0) == 0.0f, c.unchanged) << static_cast<int>(type) << " " << c.gain;
        }
}

// The filter's state lives in the object passed in, so consecutive calls continue one signal.
void runBiquad(juce::AudioBuffer<float>& buffer, juce::dsp::IIR::Filter<float>& filter, int start, int length)
{
    for (int i = start; i < start + length; ++i)
        buffer.setSample(0, i, filter.processSample(buffer.getSample(0, i)));
}

// Defaults Freq 0.5 and Q 0.29 put the peak at 1200 Hz with Q 0.793; Gain 0.8 is +9 dB.
TEST_F(Equaliser, MidBandAtItsDefaultsActsAround1200HertzAndFollowsAFrequencyChangeNextBlock)
{
    makeProcessor(InsertEffectType::eqMid, { 0.8f }, testSampleRate, testBlockSize, 1);
    const float gain = juce::Decibels::decibelsToGain(9.0f);
    juce::dsp::IIR::Filter<float> reference(juce::dsp::IIR::Coefficients<float>::makePeakFilter(testSampleRate, 1200.0f, 0.793f, gain));

    auto output = noise(1, 2 * testBlockSize);
    auto expected = output;
    juce::AudioBuffer<float> first(output.getArrayOfWritePointers(), 1, 0, testBlockSize);
    processor->process(first);
    runBiquad(expected, reference, 0, testBlockSize);
    EXPECT_LT(maxAbsDifference(output, expected, 0, 0, testBlockSize), 1.0e-4f);

    processor->setParam(1, 1.0f);
    juce::AudioBuffer<float> second(output.getArrayOfWritePointers(), 1, testBlockSize, testBlockSize);
    processor->process(second);
    // The reference takes the smoothed value the processor has reached after this block. One block
    // covers 1 - exp(-512 / 1152) = 0.359 of the step, so Freq goes from 0.5 to about 0.679 and
    // the peak to about 1487 Hz.
    const float frequency = 400.0f + 1600.0f * processor->getCurrentParam(1);
    EXPECT_NEAR(frequency, 1200.0f + 800.0f * (1.0f - std::exp(-512.0f / 1152.0f)), 1.0f);
    *reference.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter(testSampleRate, frequency, 0.793f, gain);
    // Only the coefficients were exchanged; the reference keeps its state from the first block. A
    // processor that cleared its state on a frequency change would differ here.
    runBiquad(expected, reference, testBlockSize, testBlockSize);
    EXPECT_LT(maxAbsDifference(output, expected, 0, testBlockSize, testBlockSize), 1.0e-4f);

    // A sine at the centre comes out 9 dB louder.
    makeProcessor(InsertEffectType::eqMid, { 0.8f });
    const auto boosted = run(sine(2, 9600, 1200.0));
    EXPECT_NEAR(juce::Decibels::gainToDecibels(rms(boosted, 0, 4800, 4800) / (0.5f / std::sqrt(2.0f))), 9.0f, 0.1f);
}

struct ExactBandCase
{
    InsertEffectType type;
    std::array<float, 6> design; // the band's framework design at the processor's settings
};

// Each band against the exact section of the same coefficients, over seconds of noise in both
// channels: the 40 Hz shelf's poles are close to 1, where rounding in the feedback builds up
// (a section in single precision strays by up to 3e-4 here).
TEST_F(Equaliser, EachBandStaysWithinAMillionthOfTheExactSectionOverSecondsOfNoise)
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const float gain = juce::Decibels::decibelsToGain(12.0f); // Gain 0.9
    // The Q parameter of 0.5 gives 1.15. Freq is 0 for all three bands, which puts them at their
    // lowest frequencies of 40, 400 and 4000 Hz.
    const float q = 0.3f + 1.7f * 0.5f;
    const ExactBandCase cases[] = {
        { InsertEffectType::eqLow, Design::makeLowShelf(testSampleRate, 40.0f, q, gain) },
        { InsertEffectType::eqMid, Design::makePeakFilter(testSampleRate, 400.0f, q, gain) },
        { InsertEffectType::eqHigh, Design::makeHighShelf(testSampleRate, 4000.0f, q, gain) },
    };
    for (const auto& c : cases)
    {
        makeProcessor(c.type, { 0.9f, 0.0f, 0.5f });
        const auto input = noise(2, 4 * static_cast<int>(testSampleRate), 0.5f, 5);
        const auto output = run(input);
        const auto k = BiquadCoefficients::fromDesign(c.design);
        for (int channel = 0; channel < 2; ++channel)
        {
            // The state starts at zero for each channel, as the two channels are filtered
            // independently. Double precision makes this recursion's own rounding negligible next
            // to the 1e-6 limit.
            double s1 = 0.0, s2 = 0.0, worst = 0.0;
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const double x = input.getSample(channel, i);
                // The order matters: the output needs the old s1, and the new s1 needs the old s2,
                // so s2 is overwritten last.
                const double y = k.b0 * x + s1;
                s1 = k.b1 * x - k.a1 * y + s2;
                s2 = k.b2 * x - k.a2 * y;
                worst = std::max(worst, std::abs(output.getSample(channel, i) - y));
            }
            EXPECT_LT(worst, 1.0e-6) << static_cast<int>(c.type) << " channel " << channel;
        }
    }
}

struct ShelfCase
{
    InsertEffectType type;
    double boostedHz;
    double untouchedHz;
};

TEST_F(Equaliser, ShelvesBoostTheirEndOfTheSpectrumOnly)
{
    // Gain 1 is +15 dB on the 30 dB scale, so more than 12 dB must arrive well inside the shelf,
    // and the far end may move by at most 1 dB.
    for (const auto& c : std::vector<ShelfCase> { { InsertEffectType::eqLow, 40.0, 5000.0 },
                                                  { InsertEffectType::eqHigh, 16000.0, 200.0 } })
    {
        for (double frequency : { c.boostedHz, c.untouchedHz })
        {
            makeProcessor(c.type, { 1.0f });
            const auto output = run(sine(2, 24000, frequency));
            // The last 250 ms hold ten whole periods of the 40 Hz tone, so a partial period does
            // not skew the RMS.
            const float gainDb = juce::Decibels::gainToDecibels(rms(output, 1, 12000, 12000) / (0.5f / std::sqrt(2.0f)));
            if (frequency == c.boostedHz)
                EXPECT_GT(gainDb, 12.0f) << static_cast<int>(c.type);
            else
                EXPECT_NEAR(gainDb, 0.0f, 1.0f) << static_cast<int>(c.type);
        }
    }
}

} // namespace
} // namespace nolk::audio::kvist::test
