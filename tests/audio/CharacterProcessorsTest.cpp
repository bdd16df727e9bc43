#include "audio/effects/character/CleanCharacterProcessor.h"
#include "audio/effects/character/PalloCharacterProcessor.h"
#include "audio/effects/character/TessikCharacterProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nolk::audio
{
namespace
{

using domain::PalloRateMode;
using domain::TessikCharacterSettings;

std::vector<float> noiseInput(int count, float amplitude = 0.8f)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::uint32_t seed = 99;
    for (auto& sample : samples)
    {
        seed = seed * 1103515245u + 12345u;
        sample = amplitude * (static_cast<float>(seed >> 8) / 8388607.5f - 1.0f);
    }
    return samples;
}

std::vector<float> sineInput(int count, double frequency, double rate, float amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        samples[static_cast<std::size_t>(n)] =
            amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frequency * n / rate));
    return samples;
}

PalloCharacterProcessor palloAt(double hostRate, PalloRateMode mode)
{
    PalloCharacterProcessor processor;
    processor.reset(hostRate);
    processor.setMode(mode);
    return processor;
}

TessikCharacterProcessor tessikAt(double hostRate, TessikCharacterSettings settings = {})
{
    TessikCharacterProcessor processor;
    processor.reset(hostRate);
    processor.setSettings(settings);
    return processor;
}

// --- Pallo -------------------------------------------------------------------------------

// At or below its 31250 Hz hold rate hifi holds every sample: what goes in comes out.
TEST(PalloCharacterProcessor, HifiAtOrBelowItsHoldRateReturnsItsInput)
{
    for (const double hostRate : { 31250.0, 22050.0, 8000.0 })
    {
        SCOPED_TRACE(hostRate);
        auto processor = palloAt(hostRate, PalloRateMode::hifi);
        for (const float sample : noiseInput(2000))
            ASSERT_EQ(processor.processSample(sample), sample);
    }
}

// At 48 kHz hifi captures on 31250 of every 48000 samples and repeats the held value between.
TEST(PalloCharacterProcessor, HifiAt48kHzHoldsAt31250Hz)
{
    auto processor = palloAt(48000.0, PalloRateMode::hifi);
    EXPECT_EQ(processor.getHoldRate(), 31250.0);
    const auto input = noiseInput(48000);
    int captures = 0;
    float held = 0.0f;
    double phase = 48000.0;
    for (const float sample : input)
    {
        phase += 31250.0;
        if (phase >= 48000.0)
        {
            phase = std::fmod(phase, 48000.0);
            held = sample;
            ++captures;
        }
        ASSERT_EQ(processor.processSample(sample), held);
    }
    EXPECT_NEAR(captures, 31250, 1); // one second, the first sample captured at once
}

TEST(PalloCharacterProcessor, RecommendedFlushSamplesSpanOneHoldPeriod)
{
    struct Case
    {
        double hostRate;
        PalloRateMode mode;
        int samples;
    };
    const Case cases[] = {
        { 44100.0, PalloRateMode::standard, 3 },  { 44100.0, PalloRateMode::lofi, 6 },
        { 44100.0, PalloRateMode::lofi2, 12 },    { 44100.0, PalloRateMode::hifi, 2 },
        { 31250.0, PalloRateMode::hifi, 1 },      { 8000.0, PalloRateMode::standard, 1 },
        { 96000.0, PalloRateMode::lofi2, 25 },    { 0.0, PalloRateMode::lofi2, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz, mode " << static_cast<int>(c.mode));
        EXPECT_EQ(palloAt(c.hostRate, c.mode).getRecommendedFlushSamples(), c.samples);
    }
}

// Standard holds the raw input with its high-frequency difference; lofi and lofi2 hold the
// pre-smoothed signal: in all three the first sample after a reset is captured at once.
TEST(PalloCharacterProcessor, FirstSampleAfterAResetIsCapturedPerMode)
{
    struct Case
    {
        PalloRateMode mode;
        float expected; // for an input of 1 from silence
    };
    // standard: held 1, difference 1 - 0.08; post state 0.42; (0.92 * 0.34 + 0.42) * 1.06
    // lofi: held 0.1; post 0.1 * 0.14; * 1.298. lofi2: held 0.045; post * 0.075; * 1.56.
    const Case cases[] = {
        { PalloRateMode::standard, ((1.0f - 0.08f) * 0.34f + 0.42f) * 1.06f },
        { PalloRateMode::lofi, (0.1f * 0.14f) * 1.298f },
        { PalloRateMode::lofi2, (0.045f * 0.075f) * 1.56f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto processor = palloAt(48000.0, c.mode);
        EXPECT_FLOAT_EQ(processor.processSample(1.0f), c.expected);
    }
}

TEST(PalloCharacterProcessor, ResetKeepsTheModeAndOnlyLowersTheHoldRate)
{
    auto processor = palloAt(48000.0, PalloRateMode::standard);
    processor.reset(8000.0);
    EXPECT_EQ(processor.getMode(), PalloRateMode::standard);
    EXPECT_EQ(processor.getHoldRate(), 8000.0);
    processor.reset(48000.0);
    EXPECT_EQ(processor.getHoldRate(), 8000.0); // only setMode restores the row's rate
    processor.setMode(PalloRateMode::standard);
    EXPECT_EQ(processor.getHoldRate(), 15625.0);

    // A value outside the table plays the hifi row and is kept as given.
    processor.setMode(static_cast<PalloRateMode>(9));
    EXPECT_EQ(static_cast<int>(processor.getMode()), 9);
    EXPECT_EQ(processor.getHoldRate(), 31250.0);
}

// --- Tessik ------------------------------------------------------------------------------

TEST(TessikCharacterProcessor, SettersClampTheirValues)
{
    TessikCharacterProcessor processor;
    processor.setSettings({ 10, 120, -4, 150, 99 });
    EXPECT_EQ(processor.getSettings(), (TessikCharacterSettings { 30, 99, 0, 99, 99 }));
    processor.setSettings({ 500, 0, 99, 0, 0 });
    EXPECT_EQ(processor.getSettings().rate, 200);

    processor.setPitchContext(0.0, -5);
    EXPECT_EQ(processor.getPitchRatio(), 0.001);
    EXPECT_EQ(processor.getKey(), 0);
    processor.setPitchContext(std::nan(""), 300);
    EXPECT_EQ(processor.getPitchRatio(), 0.001);
    EXPECT_EQ(processor.getKey(), 127);

    processor.setHostSampleRate(0.25);
    EXPECT_EQ(processor.getHostSampleRate(), 1.0);
}

// The noise floor is added before the output gain, so output 0 is silence, not noise.
TEST(TessikCharacterProcessor, OutputZeroIsExactSilence)
{
    TessikCharacterSettings settings;
    settings.output = 0;
    auto processor = tessikAt(44100.0, settings);
    for (const float sample : noiseInput(4000))
        ASSERT_EQ(processor.processSample(sample), 0.0f);
}

TEST(TessikCharacterProcessor, HeldValuesBeyondOneQuantiseToTheSoftClipLimit)
{
    const float limit = std::tanh(1.12f);
    struct Case
    {
        float held;
        float quantised;
    };
    const Case cases[] = {
        { 1.55f, limit },
        { 1.0f, limit },
        { -1.0f, -limit },
        { -1.2f, -limit },
        { -1.55f, -limit },
        { 0.0f, 0.0f },
        { 0.5f, std::tanh(1.12f * 1024.0f / 2047.0f) }, // 1023.5 rounds away from zero
        { -0.5f, std::tanh(1.12f * -1024.0f / 2047.0f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        EXPECT_EQ(TessikCharacterProcessor::quantiseHeldSample(c.held), c.quantised);
    }
}

// The drive reaches 1.55, so a loud input holds values beyond 1; they never leave the
// quantiser above its limit, and the output stays bounded.
TEST(TessikCharacterProcessor, LoudInputStaysBounded)
{
    TessikCharacterSettings settings;
    settings.gain = 99;
    settings.output = 99;
    auto processor = tessikAt(48000.0, settings);
    float largest = 0.0f;
    for (const float sample : sineInput(48000, 200.0, 48000.0, 1.0f))
    {
        const float out = processor.processSample(sample);
        ASSERT_TRUE(std::isfinite(out));
        largest = std::max(largest, std::abs(out));
    }
    EXPECT_GT(largest, 0.5f);
    EXPECT_LT(largest, 3.0f);
}

TEST(TessikCharacterProcessor, TwoProcessorsGiveIdenticalOutputsNoiseIncluded)
{
    TessikCharacterSettings settings { 60, 40, 70, 50, 99 };
    auto left = tessikAt(44100.0, settings);
    auto right = tessikAt(44100.0, settings);
    left.setPitchContext(1.5, 67);
    right.setPitchContext(1.5, 67);
    bool heardNoise = false;
    for (const float sample : sineInput(10000, 330.0, 44100.0, 0.5f))
        ASSERT_EQ(left.processSample(sample), right.processSample(sample));
    // Silence in still gives the noise floor out, identically.
    for (int n = 0; n < 2000; ++n)
    {
        const float a = left.processSample(0.0f);
        ASSERT_EQ(a, right.processSample(0.0f));
        heardNoise = heardNoise || a != 0.0f;
    }
    EXPECT_TRUE(heardNoise);
}

// The control values are kept between changes of settings, host rate and pitch. Against a
// processor that works them out again before every sample, the output is the same bit for
// bit through every kind of change.
TEST(TessikCharacterProcessor, KeptControlValuesGiveTheSameOutputAsWorkingThemOutEverySample)
{
    struct Change
    {
        int atSample;
        TessikCharacterSettings settings;
        double pitchRatio;
        int key;
        double hostRate;
    };
    const Change changes[] = {
        { 0, { 100, 99, 99, 25, 66 }, 1.0, 60, 48000.0 },   { 700, { 30, 10, 0, 99, 99 }, 1.0, 60, 48000.0 },
        { 1500, { 30, 10, 0, 99, 99 }, 3.2, 80, 48000.0 },  { 2100, { 200, 60, 50, 0, 40 }, 3.2, 80, 48000.0 },
        { 2900, { 200, 60, 50, 0, 40 }, 0.25, 36, 48000.0 }, { 3600, { 200, 60, 50, 0, 40 }, 0.25, 36, 22050.0 },
        { 4300, { 140, 99, 99, 70, 99 }, 400.0, 127, 22050.0 },
    };
    const auto input = sineInput(5000, 523.0, 48000.0, 0.9f);

    TessikCharacterProcessor kept;
    TessikCharacterProcessor recomputed;
    kept.reset(48000.0);
    recomputed.reset(48000.0);
    std::size_t nextChange = 0;
    const Change* current = &changes[0];
    for (int n = 0; n < static_cast<int>(input.size()); ++n)
    {
        if (nextChange < std::size(changes) && changes[nextChange].atSample == n)
        {
            current = &changes[nextChange++];
            kept.setHostSampleRate(current->hostRate);
            kept.setSettings(current->settings);
            kept.setPitchContext(current->pitchRatio, current->key);
        }
        recomputed.setHostSampleRate(current->hostRate);
        recomputed.setSettings(current->settings);
        recomputed.setPitchContext(current->pitchRatio, current->key);

        const float sample = input[static_cast<std::size_t>(n)];
        ASSERT_EQ(kept.processSample(sample), recomputed.processSample(sample)) << "sample " << n;
    }
}

// A reset captures the next sample at once and restarts the noise; the settings stay.
TEST(TessikCharacterProcessor, ResetRestartsTheSignalStateAndKeepsTheSettings)
{
    TessikCharacterSettings settings { 200, 80, 50, 40, 90 };
    auto processor = tessikAt(44100.0, settings);
    processor.setPitchContext(2.0, 72);
    const auto input = noiseInput(3000);
    std::vector<float> first;
    for (const float sample : input)
        first.push_back(processor.processSample(sample));

    processor.reset(44100.0);
    EXPECT_EQ(processor.getSettings(), settings);
    EXPECT_EQ(processor.getKey(), 72);
    for (std::size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ(processor.processSample(input[n]), first[n]);
}

TEST(CleanCharacterProcessor, RemembersItsRate)
{
    CleanCharacterProcessor processor;
    processor.reset(96000.0);
    EXPECT_EQ(processor.sampleRate(), 96000.0);
}

} // namespace
} // namespace nolk::audio
