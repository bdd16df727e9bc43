/*
 * Triggers metronome clicks and checks them in two ways: by the voice each one fills and by the
 * samples that rendering produces. A click is a sine under a falling exponential envelope, with a
 * length and a start delay counted in samples. Rendering moves the voices on, so blocks must be
 * rendered in order for a click to continue from one to the next. There are four voices, and a
 * further click takes one over.
 */
#include "audio/engine/MetronomeClickVoices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nolk::audio
{
namespace
{

// The first sample of a click is its full amplitude, since the sine starts at a quarter turn.
float firstSampleOf(float level, double sampleRate)
{
    MetronomeClickVoices clicks;
    // The arguments are level, pitch in Hz, length in seconds, start delay in samples and sample
    // rate, so this click lasts 0.035 * 48000 = 1680 samples.
    clicks.trigger(level, 1320.0f, 0.035f, 0, sampleRate);
    juce::AudioBuffer<float> output(1, 16);
    // A new juce::AudioBuffer has undefined contents, so it must be cleared before its samples
    // mean anything.
    output.clear();
    clicks.render(output, 0, 16);
    return output.getSample(0, 0);
}

TEST(MetronomeClickVoices, KindsHaveTheirPitchLengthAndLevel)
{
    struct Case
    {
        MetronomeClickKind kind;
        float frequencyHz;
        int samplesAt48k;
    };
    const Case cases[] = {
        { MetronomeClickKind::bar, 1760.0f, 2400 },
        { MetronomeClickKind::beat, 1320.0f, 1680 },
        { MetronomeClickKind::eighth, 1120.0f, 1440 },
        { MetronomeClickKind::sixteenth, 990.0f, 1248 },
    };
    SequencerMetronomeSettings settings { 16, 0.9f, 0.7f, 0.5f, 0.3f };
    // These repeat the four levels of the settings in the order of the cases, so row picks the
    // level that belongs to each kind.
    const float levels[] = { 0.9f, 0.7f, 0.5f, 0.3f };
    int row = 0;
    for (const auto& testCase : cases)
    {
        // New voices for each case make sure that the click lands in voice 0.
        MetronomeClickVoices clicks;
        clicks.trigger(testCase.kind, settings, 0, 48000.0);
        const auto& voice = clicks.voice(0);
        ASSERT_TRUE(voice.active) << row;
        EXPECT_EQ(voice.lengthSamples, testCase.samplesAt48k) << row;
        // The phase advances in radians per sample: 1760 Hz at 48 kHz gives about 0.2304.
        EXPECT_NEAR(voice.phaseIncrement, testCase.frequencyHz * 6.283185307179586 / 48000.0, 1e-12) << row;
        EXPECT_FLOAT_EQ(voice.amplitude, 0.34f * levels[row]) << row;
        ++row;
    }
}

TEST(MetronomeClickVoices, SixteenthClickAt44100LastsItsRoundedLength)
{
    MetronomeClickVoices clicks;
    clicks.trigger(MetronomeClickKind::sixteenth, SequencerMetronomeSettings {}, 0, 44100.0);
    // 0.026 s at 44100 Hz is 1146.6 samples, which rounds up to 1147, so the last sounding index
    // is 1146.
    EXPECT_EQ(clicks.voice(0).lengthSamples, 1147);

    // It sounds for exactly that many samples and then frees its voice.
    juce::AudioBuffer<float> output(1, 2048);
    output.clear();
    clicks.render(output, 0, 2048);
    EXPECT_NE(output.getSample(0, 1146), 0.0f);
    EXPECT_EQ(output.getSample(0, 1147), 0.0f);
    EXPECT_FALSE(clicks.anyActive());
}

TEST(MetronomeClickVoices, PeaksAtItsLevelTimesTheFullLevelAmplitude)
{
    EXPECT_FLOAT_EQ(firstSampleOf(1.0f, 48000.0), 0.34f);
    EXPECT_FLOAT_EQ(firstSampleOf(0.5f, 48000.0), 0.17f);
    EXPECT_FLOAT_EQ(firstSampleOf(3.0f, 48000.0), 0.34f); // a level above 1 counts as 1
}

// A NaN level is neither above nor below zero, so a check for levels at or below zero would not
// catch it. A sample rate of zero would leave the phase step without a valid divisor.
TEST(MetronomeClickVoices, NoVoiceForASilentLevelOrWithoutSampleRate)
{
    MetronomeClickVoices clicks;
    clicks.trigger(0.0f, 1760.0f, 0.05f, 0, 48000.0);
    clicks.trigger(-1.0f, 1760.0f, 0.05f, 0, 48000.0);
    clicks.trigger(std::nanf(""), 1760.0f, 0.05f, 0, 48000.0);
    clicks.trigger(1.0f, 1760.0f, 0.05f, 0, 0.0);
    EXPECT_FALSE(clicks.anyActive());
}

TEST(MetronomeClickVoices, DecaysToEMinusSevenAndReachesEveryChannel)
{
    MetronomeClickVoices clicks;
    // A click at 0 Hz keeps its sine at its peak, so the samples show the envelope alone.
    clicks.trigger(1.0f, 0.0f, 0.01f, 0, 48000.0);
    // The buffer is as long as the click, 0.01 * 48000 = 480 samples, so index 240 is halfway and
    // shows an exponent of -3.5.
    juce::AudioBuffer<float> output(3, 480);
    output.clear();
    clicks.render(output, 0, 480);
    EXPECT_NEAR(output.getSample(0, 240), 0.34f * std::exp(-3.5f), 1e-6f);
    EXPECT_NEAR(output.getSample(0, 479), 0.34f * std::exp(-7.0f * 479.0f / 480.0f), 1e-6f);
    for (int channel = 1; channel < 3; ++channel)
        for (int index = 0; index < 480; index += 37)
            EXPECT_EQ(output.getSample(channel, index), output.getSample(0, index));
}

// With a delay of 700 the click starts 188 samples into the second block of 512 and ends at 3100,
// inside the seventh. Both the remaining delay and the phase must therefore survive from one
// render call to the next.
TEST(MetronomeClickVoices, StartDelayCarriesAcrossBlocksAndTheSineContinues)
{
    MetronomeClickVoices whole;
    MetronomeClickVoices split;
    whole.trigger(1.0f, 1000.0f, 0.05f, 700, 48000.0);
    split.trigger(1.0f, 1000.0f, 0.05f, 700, 48000.0);

    juce::AudioBuffer<float> reference(1, 4096);
    reference.clear();
    whole.render(reference, 0, 4096);

    juce::AudioBuffer<float> blocks(1, 4096);
    blocks.clear();
    for (int start = 0; start < 4096; start += 512)
        split.render(blocks, start, 512);

    EXPECT_EQ(reference.getSample(0, 699), 0.0f);
    EXPECT_FLOAT_EQ(reference.getSample(0, 700), 0.34f);
    for (int index = 0; index < 4096; ++index)
        ASSERT_NEAR(blocks.getSample(0, index), reference.getSample(0, index), 1e-6f) << index;
}

TEST(MetronomeClickVoices, AFifthClickReplacesTheVoiceWithFewestSamplesLeft)
{
    MetronomeClickVoices clicks;
    // Samples left: 2400 + 100, 1680 + 50 (fewest), 1440 + 400, 2400 + 0.
    clicks.trigger(1.0f, 1760.0f, 0.05f, 100, 48000.0);
    clicks.trigger(1.0f, 1320.0f, 0.035f, 50, 48000.0);
    clicks.trigger(1.0f, 1120.0f, 0.03f, 400, 48000.0);
    clicks.trigger(1.0f, 1760.0f, 0.05f, 0, 48000.0);
    // The start delay counts as time left. By length alone voice 2 with 1440 samples would go, but
    // its delay brings it to 1840, above the 1730 of voice 1.
    clicks.trigger(0.5f, 990.0f, 0.026f, 7, 48000.0);

    EXPECT_EQ(clicks.voice(1).lengthSamples, 1248);
    EXPECT_EQ(clicks.voice(1).startDelay, 7);
    EXPECT_EQ(clicks.voice(0).lengthSamples, 2400);
    EXPECT_EQ(clicks.voice(2).lengthSamples, 1440);
    EXPECT_EQ(clicks.voice(3).lengthSamples, 2400);

    // On a tie the lower voice goes.
    MetronomeClickVoices tied;
    for (int index = 0; index < 4; ++index)
        tied.trigger(1.0f, 1760.0f, 0.05f, 0, 48000.0);
    tied.trigger(1.0f, 990.0f, 0.026f, 0, 48000.0);
    EXPECT_EQ(tied.voice(0).lengthSamples, 1248);
}

TEST(MetronomeClickVoices, ClearSilencesAtOnce)
{
    MetronomeClickVoices clicks;
    clicks.trigger(1.0f, 1760.0f, 0.05f, 0, 48000.0);
    juce::AudioBuffer<float> output(1, 256);
    output.clear();
    clicks.render(output, 0, 128);
    // The click has 2400 samples and only 128 have been played, so without this call it would
    // sound on through the second half.
    clicks.clear();
    clicks.render(output, 128, 128);
    EXPECT_NE(output.getSample(0, 127), 0.0f);
    EXPECT_EQ(output.getMagnitude(0, 128, 128), 0.0f);
    EXPECT_FALSE(clicks.anyActive());
}

} // namespace
} // namespace nolk::audio
