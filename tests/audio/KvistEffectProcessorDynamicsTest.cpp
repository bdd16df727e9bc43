#include "audio/effects/kvist/KvistDynamicsCurve.h"
#include "tests/audio/KvistEffectProcessorTestFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace nolk::audio::kvist::test
{
namespace
{

using Dynamics = KvistProcessorTest;

float decibels(float gain)
{
    return 20.0f * std::log10(gain);
}

// The normalised Ratio giving a compressor ratio of 4.
constexpr float ratioFour = 2.5f / 8.5f;

TEST_F(Dynamics, CompressorAndLimiterWithControlAtOrBelowAThousandthPassUnchanged)
{
    for (auto type : { InsertEffectType::comp, InsertEffectType::limit })
        for (float control : { 0.0f, 0.001f })
        {
            makeProcessor(type, { control, 1.0f, 1.0f, 1.0f, 1.0f }); // full makeup included
            const auto input = sine(2, 4096, 100.0, 1.0f);
            const auto output = run(input);
            EXPECT_EQ(maxAbsDifference(output, input, 0), 0.0f) << static_cast<int>(type) << " " << control;
        }
}

struct SteadyStateCase
{
    InsertEffectType type;
    std::array<float, 5> params;
    float inputLevel;
    float expectedGainDb;
};

// A constant level held long enough lets the gain settle on its target.
TEST_F(Dynamics, GainsSettleOnTheirTargets)
{
    const std::vector<SteadyStateCase> cases {
        // Threshold −20 dB, ratio 4: a 0 dBFS input is pulled down 15 dB.
        { InsertEffectType::comp, { 0.5f, ratioFour, 0.0f, 0.0f, 0.0f }, 1.0f, -15.0f },
        // Below the threshold only the makeup (+6 dB) applies.
        { InsertEffectType::comp, { 0.5f, ratioFour, 0.0f, 0.0f, 0.5f }, 0.05f, 6.0f },
        // Ceiling −20 dB at ratio 20 leaves a 0 dBFS input 1 dB above the ceiling.
        { InsertEffectType::limit, { 1.0f, 0.0f, 0.0f }, 1.0f, -19.0f },
        // Below a −10 dB ceiling only the +10 dB makeup applies.
        { InsertEffectType::limit, { 0.5f, 0.0f, 0.5f }, 0.1f, 10.0f },
        // Drum compressor defaults: threshold −18 dB, ratio 2.15, makeup 4.2 dB, soft knee ±2 dB.
        { InsertEffectType::drumCompressor, { 0.55f, 0.1f, 0.22f, 0.42f, 0.35f }, 1.0f, (1.0f / 2.15f - 1.0f) * 18.0f + 4.2f },
        { InsertEffectType::drumCompressor, { 0.55f, 0.1f, 0.22f, 0.42f, 0.35f }, 0.31623f, (1.0f / 2.15f - 1.0f) * 8.0f + 4.2f },
        { InsertEffectType::drumCompressor, { 0.55f, 0.1f, 0.22f, 0.42f, 0.35f }, 0.12589f, (1.0f / 2.15f - 1.0f) * 0.5f + 4.2f },
        { InsertEffectType::drumCompressor, { 0.55f, 0.1f, 0.22f, 0.42f, 0.35f }, 0.031623f, 4.2f },
    };
    for (const auto& c : cases)
    {
        makeProcessor(c.type, { c.params[0], c.params[1], c.params[2], c.params[3], c.params[4] });
        const auto output = run(constant(2, 96000, c.inputLevel));
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR(decibels(output.getSample(channel, 95999) / c.inputLevel), c.expectedGainDb, 0.02f)
                << static_cast<int>(c.type) << " at " << c.inputLevel;
    }
}

TEST_F(Dynamics, DrumCompressorDefaultsMapToTheirSettings)
{
    makeProcessor(InsertEffectType::drumCompressor, {});
    auto block = noise(2, testBlockSize);
    processor->process(block);

    const auto* settings = processor->getDynamicsSettings(InsertEffectType::drumCompressor);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->primed);
    EXPECT_NEAR(settings->thresholdDb, -18.0f, 1e-4f);
    EXPECT_NEAR(settings->ratio, 2.15f, 1e-4f);
    EXPECT_NEAR(settings->attackMs, 9.19f, 1e-4f);
    EXPECT_NEAR(settings->releaseMs, 149.2f, 1e-3f);
    EXPECT_NEAR(settings->makeupDb, 4.2f, 1e-4f);
    EXPECT_EQ(processor->getDynamicsSettings(InsertEffectType::reverb), nullptr);
}

// Settings glide 90 ms per block after the first, which takes its targets directly.
TEST_F(Dynamics, DerivedSettingsGlideAfterTheFirstBlock)
{
    makeProcessor(InsertEffectType::comp, { 0.5f, ratioFour });
    auto block = silence(2, 16384);
    processor->process(block); // a long block completes the 24 ms smoothing of the knob at once
    processor->setParam(0, 1.0f);
    processor->process(block);

    const auto* settings = processor->getDynamicsSettings(InsertEffectType::comp);
    const float share = 1.0f - std::exp(-16384.0f / (0.09f * 48000.0f));
    EXPECT_NEAR(settings->thresholdDb, -20.0f - 20.0f * share, 1e-3f);
}

// The left channel is loud and the right one quiet.
TEST_F(Dynamics, CompressorGainsArePerChannelAndTheDrumDetectorIsLinked)
{
    const auto input = [] {
        auto buffer = sine(2, 19200, 200.0, 1.0f);
        juce::FloatVectorOperations::multiply(buffer.getWritePointer(1), 0.01f, buffer.getNumSamples());
        return buffer;
    }();

    makeProcessor(InsertEffectType::comp, { 0.5f, ratioFour, 0.0f, 0.0f, 0.0f });
    auto compressed = run(input);
    EXPECT_EQ(maxAbsDifference(compressed, input, 1), 0.0f);
    EXPECT_LT(peak(compressed, 0, 9600), 0.5f);

    makeProcessor(InsertEffectType::drumCompressor, { 0.5f, 1.0f, 0.0f, 0.0f, 0.0f });
    auto linked = run(input);
    float smallestGain = 1.0f;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        if (std::fabs(input.getSample(0, i)) < 1.0e-3f)
            continue;
        const float left = linked.getSample(0, i) / input.getSample(0, i);
        const float right = linked.getSample(1, i) / input.getSample(1, i);
        ASSERT_NEAR(left, right, 1.0e-5f) << i;
        smallestGain = std::min(smallestGain, left);
    }
    EXPECT_LT(smallestGain, 0.5f);
}

struct CurveCase
{
    const char* name;
    float thresholdDb, ratio, makeupDb;
};

// The compressor's and limiter's curves worked out many samples at a time (eight-wide where the
// processor offers it, and the four-wide way processors without eight-wide vectors take) give
// exactly what one sample at a time gives: runs of sixteen wholly below the threshold (taken
// whole), runs that cross it, magnitudes far above full scale and below the quietest level,
// both zeros, infinities and NaN, over counts and starts that are not a multiple of the widths.
TEST(KvistDynamicsCurve, EveryWidthGivesExactlyTheOneAtATimeTargets)
{
    const CurveCase cases[] = {
        { "compressor", -24.0f, 4.0f, 6.0f },
        { "limiter", -12.0f, 20.0f, 0.0f },
        { "gentle, loud make-up", -3.0f, 1.5f, 12.0f },
    };
    juce::Random random(17);
    std::vector<float> samples(200);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const bool quietRun = (i / 16) % 3 == 0;
        const float magnitude = quietRun ? 0.01f * random.nextFloat() : std::pow(10.0f, 6.0f * random.nextFloat() - 3.0f);
        samples[i] = random.nextBool() ? magnitude : -magnitude;
    }
    const float extremes[] = { 0.0f, -0.0f, 1.0e30f, -1.0e-30f, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::denorm_min(), 1.0e-6f, 64.0f };
    for (std::size_t k = 0; k < std::size(extremes); ++k)
        samples[100 + 3 * k] = extremes[k];

    using Targets = void (DynamicsCurve::*)(const float*, float*, int) const noexcept;
    for (const auto& c : cases)
        for (const Targets targets : { &DynamicsCurve::targetsOf, &DynamicsCurve::targetsOfFourWide })
            for (const int start : { 0, 3 })
                for (const int count : { 197, 37, 16, 5 })
                {
                    SCOPED_TRACE(testing::Message() << c.name << " start " << start << " count " << count
                                                    << (targets == &DynamicsCurve::targetsOf ? "" : " four wide"));
                    const DynamicsCurve curve { dsp::decibelsToGain(c.thresholdDb),
                                                c.thresholdDb * dsp::log2GainPerDecibel, 1.0f / c.ratio - 1.0f,
                                                dsp::decibelsToGain(c.makeupDb) };
                    std::vector<float> worked(static_cast<std::size_t>(count)), expected(worked.size());
                    (curve.*targets)(samples.data() + start, worked.data(), count);
                    for (int i = 0; i < count; ++i)
                        expected[static_cast<std::size_t>(i)] = curve.targetOf(samples[static_cast<std::size_t>(start + i)]);
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ(std::memcmp(&worked[static_cast<std::size_t>(i)], &expected[static_cast<std::size_t>(i)],
                                              sizeof(float)),
                                  0)
                            << "sample " << start + i << ": " << worked[static_cast<std::size_t>(i)] << " against "
                            << expected[static_cast<std::size_t>(i)];
                }
}

} // namespace
} // namespace nolk::audio::kvist::test
