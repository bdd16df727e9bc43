/*
 * Checks what the insert processor does around its effects: parameter and tempo limits, per-block
 * smoothing, type changes, delay histories and preparation. The smoothing tests call process on
 * single blocks and read the current parameter after each, since a parameter moves only when a
 * block is processed. The history tests read back the allocated sizes after preparing, releasing
 * and priming. The last tests cover very low sample rates and a processor that was never prepared.
 */
#include "tests/audio/KvistEffectProcessorTestFixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace nolk::audio::kvist::test
{
namespace
{

using Parameters = KvistProcessorTest;

TEST_F(Parameters, SetParamIgnoresBadIndicesAndNanAndClampsValues)
{
    // Five distinct values, 0.2 to 0.6, so a rejected call that still wrote into any slot would be
    // noticed below.
    makeProcessor(InsertEffectType::delay, { 0.2f, 0.3f, 0.4f, 0.5f, 0.6f });

    processor->setParam(5, 0.9f);
    processor->setParam(-1, 0.9f);
    processor->setParam(0, std::numeric_limits<float>::quiet_NaN());
    for (int index = 0; index < 5; ++index)
        EXPECT_FLOAT_EQ(processor->getTargetParam(index), 0.2f + 0.1f * index) << index;

    processor->setParam(2, 1.7f);
    processor->setParam(3, -0.4f);
    // The control is parameter 0 under another name. Infinity is clamped to 1 like any value that
    // is too large, whereas NaN leaves the old value in place.
    processor->setControl(std::numeric_limits<float>::infinity());
    EXPECT_EQ(processor->getTargetParam(2), 1.0f);
    EXPECT_EQ(processor->getTargetParam(3), 0.0f);
    EXPECT_EQ(processor->getTargetParam(0), 1.0f);
}

TEST_F(Parameters, TempoIsLimitedTo40To280)
{
    struct Case
    {
        double bpm;
        double stored;
    };
    for (const auto& c : std::vector<Case> { { 20.0, 40.0 }, { 500.0, 280.0 }, { 133.5, 133.5 }, { 40.0, 40.0 } })
    {
        processor->setTempo(c.bpm);
        EXPECT_EQ(processor->getTempo(), c.stored) << c.bpm;
    }
    // NaN has to leave the stored tempo alone, which is 40 from the table's last entry.
    processor->setTempo(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(processor->getTempo(), 40.0);
}

// A 24 ms time constant applied once per 512-sample block at 48 kHz.
TEST_F(Parameters, StepGlidesPerBlockAndSnapsOnceWithinHalfAThousandth)
{
    makeProcessor(InsertEffectType::reverb, { 0.0f });
    auto block = silence(2, testBlockSize);
    // The first block settles on the target of 0, so the step that follows starts from a known,
    // inactive state.
    processor->process(block);
    ASSERT_EQ(processor->getCurrentParam(0), 0.0f);
    ASSERT_FALSE(processor->isSmoothingActive());

    processor->setParam(0, 1.0f);
    // Smoothing counts as active as soon as the target differs, before any block has been
    // processed.
    EXPECT_TRUE(processor->isSmoothingActive());
    processor->process(block);
    EXPECT_NEAR(processor->getCurrentParam(0), 1.0 - std::exp(-0.444), 0.001);
    EXPECT_NEAR(processor->getControl(), 0.3585f, 0.001f);

    // The fraction covered per block is 1 - exp(-512 / 1152), about 0.359. The reference restarts
    // from the processor's own value so that float rounding in the first step does not add up.
    const double step = 1.0 - std::exp(-512.0 / (0.024 * 48000.0));
    double expected = processor->getCurrentParam(0);
    int blocks = 1;
    // The exact comparison ends the loop because the snap assigns 1.0 itself. The distance left
    // after 17 blocks is about 0.00052, just over the limit, and after 18 about 0.00034, hence the
    // 18 blocks expected below.
    while (expected != 1.0)
    {
        expected += (1.0 - expected) * step;
        if (1.0 - expected <= 0.0005)
            expected = 1.0;
        processor->process(block);
        ++blocks;
        ASSERT_NEAR(processor->getCurrentParam(0), expected, 1e-5) << "block " << blocks;
        ASSERT_LE(processor->getCurrentParam(0), 1.0f);
    }
    EXPECT_EQ(processor->getCurrentParam(0), 1.0f);
    EXPECT_FALSE(processor->isSmoothingActive());
    EXPECT_EQ(blocks, 18);
}

TEST_F(Parameters, FirstBlockAfterANewTypeJumpsToTheTargets)
{
    makeProcessor(InsertEffectType::reverb, { 0.0f, 0.1f });
    auto block = silence(2, testBlockSize);
    processor->process(block);

    // Without the jump, the first parameter would have moved from 0 to only about 0.32 of its 0.9
    // in this block.
    processor->setType(InsertEffectType::delay);
    setParams(*processor, { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f });
    processor->process(block);
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(processor->getCurrentParam(index), processor->getTargetParam(index)) << index;
    EXPECT_EQ(processor->getControl(), 0.9f);
}

// The parameter is an int rather than the enum, so that a value outside the known types can be
// passed as well.
class PassThroughTypes : public KvistProcessorTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PassThroughTypes, LeaveTheBufferUntouchedButStillSmooth)
{
    makeProcessor(static_cast<InsertEffectType>(GetParam()), { 0.2f, 0.2f });
    const auto input = noise(2, testBlockSize);
    auto first = run(input);
    // The first run settled on 0.2, so one block towards 0.9 ends near 0.2 + 0.7 × 0.359 = 0.45,
    // strictly between the two.
    processor->setParam(0, 0.9f);
    auto second = run(input);

    EXPECT_EQ(maxAbsDifference(first, input, 0), 0.0f);
    EXPECT_EQ(maxAbsDifference(second, input, 1), 0.0f);
    EXPECT_GT(processor->getCurrentParam(0), 0.2f);
    EXPECT_LT(processor->getCurrentParam(0), 0.9f);
}

// Pitch, pitch-free, time-stretch, stutter and a value from outside the known range.
INSTANTIATE_TEST_SUITE_P(KvistEffectProcessor, PassThroughTypes, ::testing::Values(0, 11, 12, 18, 25));

TEST_F(Parameters, SettingTheCurrentTypeAgainKeepsDelayLinesAndFilterStates)
{
    // The echo of an impulse from before the call still arrives.
    makeProcessor(InsertEffectType::delay, { 1.0f, 0.01f, 0.0f }); // 480 samples
    auto signal = impulse(1, 1024);
    // Both views share the signal's storage. The echo at sample 480 falls into the second one,
    // after the repeated setType call, so it can only come from history written before that call.
    juce::AudioBuffer<float> head(signal.getArrayOfWritePointers(), 1, 0, 256);
    juce::AudioBuffer<float> tail(signal.getArrayOfWritePointers(), 1, 256, 768);
    processor->process(head);
    processor->setType(InsertEffectType::delay);
    processor->process(tail);
    EXPECT_FLOAT_EQ(signal.getSample(0, 480), 0.7f);

    // A low-pass fed a step continues exactly as an uninterrupted one.
    KvistEffectProcessor uninterrupted;
    configure(uninterrupted, InsertEffectType::filterLowPass, { 0.1f });
    uninterrupted.prepare(testSampleRate, testBlockSize, 1);
    makeProcessor(InsertEffectType::filterLowPass, { 0.1f }, testSampleRate, testBlockSize, 1);

    auto step = constant(1, testBlockSize, 1.0f);
    auto reference = step;
    // One block of the step, about 10.7 ms, brings both low-passes close to their final value; at
    // this setting the cutoff is about 330 Hz.
    processor->process(step);
    uninterrupted.process(reference);
    processor->setType(InsertEffectType::filterLowPass);
    // Processing works in place, so the constant input has to be made again for the second block.
    step = constant(1, testBlockSize, 1.0f);
    reference = step;
    processor->process(step);
    uninterrupted.process(reference);
    EXPECT_EQ(maxAbsDifference(step, reference, 0), 0.0f);
    EXPECT_GT(step.getSample(0, 0), 0.5f); // the state carried over: no restart from zero
}

// A delay needs 2.5 seconds plus one sample: 48000 × 2.5 + 1 = 120001. The allocated length
// follows the sample rate and not the type, so the reverb gets the same length while requiring
// none. At 8 Hz the need is 21, but the length does not go below 26.
TEST(KvistEffectProcessorHistory, RequiredSamplesAndLengths)
{
    struct Case
    {
        InsertEffectType type;
        double sampleRate;
        int required;
        int length;
    };
    const std::vector<Case> cases {
        { InsertEffectType::delay, 48000.0, 120001, 120001 },
        { InsertEffectType::tapeDelay, 44100.0, 110251, 110251 },
        { InsertEffectType::reverb, 48000.0, 0, 120001 },
        { InsertEffectType::delay, 8.0, 21, 26 },
    };
    for (const auto& c : cases)
    {
        KvistEffectProcessor effect;
        effect.setType(c.type);
        effect.prepare(c.sampleRate, 64, 2);
        EXPECT_EQ(effect.getRequiredDelayHistorySamples(), c.required) << c.sampleRate;
        EXPECT_EQ(effect.getDelayHistoryLength(), c.length) << c.sampleRate;
        // Every type gets its histories at preparation, so a later switch to a delay needs no memory.
        EXPECT_EQ(effect.getAllocatedDelayHistorySamples(0), c.length);
        EXPECT_EQ(effect.getAllocatedDelayHistorySamples(1), c.length);
    }
}

TEST(KvistEffectProcessorHistory, PreparationClampsItsArguments)
{
    KvistEffectProcessor effect;
    // NaN falls back to a rate of 1 Hz, where the minimum history length of 26 applies. A block
    // size of 0 and seven channels have to be accepted too.
    effect.prepare(std::numeric_limits<double>::quiet_NaN(), 0, 7);
    EXPECT_EQ(effect.getSampleRate(), 1.0);
    EXPECT_EQ(effect.getDelayHistoryLength(), 26);

    effect.prepare(1.0e12, 512, 2);
    EXPECT_EQ(effect.getSampleRate(), KvistEffectProcessor::maximumSampleRate);
}

TEST_F(Parameters, WithoutHistoryTheDelaysPassTheBufferThroughUntilPrimed)
{
    makeProcessor(InsertEffectType::delay, { 1.0f, 0.0f, 0.5f });
    // Preparation has already allocated the histories, so they must be given up explicitly to
    // reach the state without them.
    processor->releaseDelayHistory();
    EXPECT_EQ(processor->getAllocatedDelayHistorySamples(0), 0);

    const auto input = impulse(2, 64);
    auto output = run(input);
    EXPECT_EQ(maxAbsDifference(output, input, 0), 0.0f);

    processor->primeDelayHistory();
    EXPECT_EQ(processor->getAllocatedDelayHistorySamples(1), 120001);
    // With the delay time at 0 the echo comes one sample after the impulse, which proves that the
    // primed history is in use.
    output = run(input);
    EXPECT_FLOAT_EQ(output.getSample(1, 1), 0.7f);
}

// Cutoffs above half the sample rate make the framework filters unstable, so they are held below it.
TEST(KvistEffectProcessorSampleRates, EveryTypeStaysFiniteAtTheLowestDeviceRate)
{
    for (int value = 0; value < static_cast<int>(domain::insertEffectTypeCount); ++value)
    {
        const auto type = static_cast<InsertEffectType>(value);
        KvistEffectProcessor effect;
        effect.setType(type);
        auto params = domain::defaultInsertEffectParams(type);
        // For the low-pass 0.8 means about 5970 Hz, well above the 4000 Hz that is half of the 8
        // kHz rate, so the limit on the cutoff is really exercised.
        params[0] = 0.8f;
        params[3] = 0.0f; // the vinyl simulation's brightest tone
        setParams(effect, params);
        effect.prepare(8000.0, testBlockSize, 2);

        auto signal = noise(2, 8000);
        processInBlocks(effect, signal);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(signal.getSample(channel, i))) << value << " at " << i;
        // A filter can grow for a long time and still be finite, so the second half of the signal
        // must also stay below a peak of 10.
        EXPECT_LT(peak(signal, 0, 4000), 10.0f) << value;

        // Absurd rates must not crash either (the sanitizer run checks the memory accesses).
        effect.prepare(100.0, testBlockSize, 2);
        auto block = noise(2, testBlockSize);
        effect.process(block);
    }
}

// Type and parameters are set but prepare is not called. Processing must then neither change the
// buffer nor allocate a history on its own.
TEST(KvistEffectProcessorUnprepared, PassesEveryBufferThroughUntouched)
{
    for (auto type : { InsertEffectType::delay, InsertEffectType::flanger, InsertEffectType::comp, InsertEffectType::eqMid })
    {
        KvistEffectProcessor effect;
        effect.setType(type);
        setParams(effect, { 0.8f, 0.1f, 0.8f, 0.5f, 0.5f });
        const auto input = noise(2, 256);
        auto output = input;
        effect.process(output);
        EXPECT_EQ(maxAbsDifference(output, input, 0), 0.0f);
        EXPECT_EQ(effect.getAllocatedDelayHistorySamples(0), 0);
    }
}

} // namespace
} // namespace nolk::audio::kvist::test
