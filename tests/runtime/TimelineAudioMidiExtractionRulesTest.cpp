// What the three note detectors share: the analysis reader as the extraction uses it, the
// band-pass, the time-to-tick rule and the velocity scale.
#include "runtime/SampleAnalysisAudioReading.h"
#include "runtime/TimelineAudioMidiExtractionAnalysis.h"
#include "runtime/TimelineAudioMidiExtractionRules.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nolk::runtime
{
namespace
{

// Writes a 220 Hz sine of amplitude 0.5. Part of a frame is cut off: 0.5 s at 44100 Hz are 22050
// frames. The write is checked with EXPECT, as ASSERT cannot be used in a function that returns a
// value, so a failed write still returns the file.
juce::File writeTone(const nolk::test::TemporaryFolder& folder, const juce::String& name, double rate, double seconds,
                     int channels = 1, int bits = 16)
{
    nolk::test::GeneratedAudio audio;
    audio.sampleRate = rate;
    audio.numChannels = channels;
    audio.numFrames = static_cast<std::int64_t>(seconds * rate);
    audio.bitsPerSample = bits;
    audio.sample = nolk::test::GeneratedAudioFiles::sine(220.0, rate, 0.5f);
    const auto file = folder.file(name);
    EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
    return file;
}

// The divisor is a whole number, so the result is only near 11025 Hz: 48000 / 4 = 12000 and 96000
// / 9 = 10666.7. A rate of 8000 Hz is already lower and stays as it is.
TEST(ExtractionAnalysisReaderTest, DecimatesEachRateToAbout11025Hz)
{
    struct Case
    {
        double rate;
        int decimation;
    };
    nolk::test::TemporaryFolder folder;
    for (const auto& c : { Case { 44100.0, 4 }, Case { 48000.0, 4 }, Case { 96000.0, 9 }, Case { 22050.0, 2 },
                           Case { 8000.0, 1 } })
    {
        SCOPED_TRACE(c.rate);
        // Written with two channels, although the count below is of frames: the reader must bring
        // them down to one.
        const auto file = writeTone(folder, juce::String(c.rate) + ".wav", c.rate, 1.0, 2);
        const auto audio = readSampleAnalysisAudio(file, nullptr, maximumExtractionAnalysisSeconds);
        ASSERT_TRUE(audio.errorMessage.isEmpty()) << audio.errorMessage;
        EXPECT_DOUBLE_EQ(audio.sampleRate, c.rate / c.decimation);
        EXPECT_DOUBLE_EQ(audio.analyzedSeconds, 1.0);
        EXPECT_DOUBLE_EQ(audio.sourceSeconds, 1.0);
        // Each 32768-frame block is thinned on its own, from its first frame.
        const auto frames = static_cast<std::size_t>(c.rate);
        // Rounded up per block, as its first frame is kept: 96000 frames by 9 are blocks of 32768,
        // 32768 and 30464, giving 3641 + 3641 + 3385 = 10667.
        std::size_t expected = 0;
        for (std::size_t start = 0; start < frames; start += 32768)
            expected += (std::min<std::size_t>(32768, frames - start) + c.decimation - 1) / c.decimation;
        EXPECT_EQ(audio.samples.size(), expected);
    }
}

// At 8000 Hz nothing is thinned out, so the limit shows directly as 900 * 8000 = 7200000 samples.
// The duration for placing notes stays 901 s, the length of the whole file.
TEST(ExtractionAnalysisReaderTest, ReadsAtMost900SecondsButKnowsTheWholeDuration)
{
    nolk::test::TemporaryFolder folder;
    const auto file = writeTone(folder, "long.wav", 8000.0, 901.0);
    const auto audio = readSampleAnalysisAudio(file, nullptr, maximumExtractionAnalysisSeconds);
    ASSERT_TRUE(audio.errorMessage.isEmpty()) << audio.errorMessage;
    EXPECT_EQ(audio.samples.size(), 900u * 8000u);
    EXPECT_DOUBLE_EQ(audio.analyzedSeconds, 900.0);
    EXPECT_DOUBLE_EQ(audio.sourceSeconds, 901.0);
    EXPECT_DOUBLE_EQ(extractionDurationSeconds(audio), 901.0);
}

TEST(ExtractionAnalysisReaderTest, ReportsCancelUnreadableAndEmptyReads)
{
    nolk::test::TemporaryFolder folder;
    const auto tone = writeTone(folder, "tone.wav", 44100.0, 0.5);
    const auto text = folder.file("notes.wav");
    ASSERT_TRUE(text.replaceWithText("not audio"));
    // Raised before the read starts, so the case does not depend on timing.
    std::atomic<bool> raised { true };

    struct Case
    {
        const char* name;
        juce::File file;
        std::atomic<bool>* cancel;
        // The last case allows 1.0e-9 s, far less than one frame at 44100 Hz, so a readable file
        // still gives no samples.
        double maxSeconds;
        const char* message;
    };
    for (const auto& c : { Case { "cancelled", tone, &raised, 900.0, "Audio analysis was cancelled." },
                           Case { "not audio", text, nullptr, 900.0, "Could not read sample for analysis." },
                           Case { "missing", folder.file("gone.wav"), nullptr, 900.0,
                                  "Could not read sample for analysis." },
                           Case { "nothing read", tone, nullptr, 1.0e-9, "Sample is empty." } })
    {
        SCOPED_TRACE(c.name);
        const auto audio = readSampleAnalysisAudio(c.file, c.cancel, c.maxSeconds);
        EXPECT_EQ(audio.errorMessage, c.message);
        EXPECT_TRUE(audio.samples.empty());
    }
}

TEST(ExtractionBandPassTest, FiltersWithOnePoleSectionsAndClamps)
{
    const double rate = 1000.0;
    // The factor of a one-pole section at 100 Hz, about 0.533. The high-pass thus turns a constant
    // 0.5 into 0.267, 0.142, 0.076, and the low-pass turns a constant 1 into 0.467, 0.715, 0.848.
    // A cut-off of 0 leaves its section out.
    const double a100 = std::exp(-2.0 * juce::MathConstants<double>::pi * 100.0 / rate);
    struct Case
    {
        const char* name;
        double lowHz;
        double highHz;
        std::vector<float> input;
        std::vector<double> expected;
    };
    const Case cases[] = {
        { "neither: only clamped", 0.0, 0.0, { 0.5f, 1.5f, -2.0f }, { 0.5, 1.0, -1.0 } },
        { "high-pass removes a constant", 100.0, 0.0, { 0.5f, 0.5f, 0.5f },
          { 0.5 * a100, 0.5 * a100 * a100, 0.5 * a100 * a100 * a100 } },
        { "low-pass rises towards a constant", 0.0, 100.0, { 1.0f, 1.0f, 1.0f },
          { 1.0 - a100, 1.0 - a100 * a100, 1.0 - a100 * a100 * a100 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SampleAnalysisAudio audio;
        audio.samples = c.input;
        audio.sampleRate = rate;
        audio.analyzedSeconds = 3.0 / rate;
        // Does not fit three samples on purpose: it shows that the duration is passed on and not
        // worked out anew.
        audio.sourceSeconds = 7.0;
        const auto filtered = bandpassedAnalysisAudio(audio, c.lowHz, c.highHz);
        ASSERT_EQ(filtered.samples.size(), c.expected.size());
        // Taken from the filtered samples, because the reported peak must describe the output and
        // not the input.
        float peak = 0.0f;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_NEAR(filtered.samples[i], c.expected[i], 1e-6) << i;
            peak = std::max(peak, std::abs(filtered.samples[i]));
        }
        EXPECT_FLOAT_EQ(filtered.peak, peak);
        EXPECT_EQ(filtered.sampleRate, rate);
        EXPECT_EQ(filtered.sourceSeconds, 7.0);
        EXPECT_EQ(filtered.analyzedSeconds, audio.analyzedSeconds);
    }
}

// Missing samples or a missing rate give an empty result, not an error. The peak of 0.5 set here
// must fall to 0 along with the samples, while a known rate is kept.
TEST(ExtractionBandPassTest, GivesNoSamplesWithoutSamplesOrRate)
{
    SampleAnalysisAudio noRate;
    noRate.samples = { 0.5f };
    noRate.peak = 0.5f;
    EXPECT_TRUE(bandpassedAnalysisAudio(noRate, 55.0, 5200.0).samples.empty());
    EXPECT_EQ(bandpassedAnalysisAudio(noRate, 55.0, 5200.0).peak, 0.0f);

    SampleAnalysisAudio empty;
    empty.sampleRate = 11025.0;
    const auto filtered = bandpassedAnalysisAudio(empty, 55.0, 5200.0);
    EXPECT_TRUE(filtered.samples.empty());
    EXPECT_EQ(filtered.sampleRate, 11025.0);
}

// The tick is seconds / duration * length, rounded and kept within 0 and the length: 0.5 / 2 * 384
// = 96, and 450 / 901 * 172992 = 86400. A duration of zero or less, a length of zero or a time
// that is not a number gives 0.
TEST(ExtractionTimeToTickTest, MapsTheWholeDurationOntoTheClipLength)
{
    struct Case
    {
        double seconds;
        double duration;
        std::int64_t length;
        std::int64_t tick;
    };
    const Case cases[] = {
        { 0.5, 2.0, 384, 96 },    { 1.5, 2.0, 384, 288 },  { 1.0, 4.0, 2, 1 },     // exactly half: away from zero
        { 0.999, 4.0, 2, 0 },     { 1.5, 4.0, 2, 1 },      { -1.0, 2.0, 384, 0 },  // before the start
        { 2.0, 2.0, 384, 384 },   { 5.0, 2.0, 384, 384 },  { 450.0, 901.0, 172992, 86400 },
        { 1.0, 0.0, 384, 0 },     { 1.0, -2.0, 384, 0 },   { 1.0, 2.0, 0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 2.0, 384, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractionTickForSeconds(c.seconds, c.duration, c.length), c.tick)
            << c.seconds << " s of " << c.duration << " s over " << c.length;
}

// With only 900 s of an 1800 s file analysed, a note at 450 s belongs a quarter into the clip;
// dividing by the analysed part would put it at the half. A source duration of 0 counts as
// unknown.
TEST(ExtractionTimeToTickTest, DividesByTheSourceDurationWhenItIsKnown)
{
    SampleAnalysisAudio audio;
    audio.analyzedSeconds = 900.0;
    audio.sourceSeconds = 1800.0;
    EXPECT_EQ(extractionDurationSeconds(audio), 1800.0);
    audio.sourceSeconds = 0.0;
    EXPECT_EQ(extractionDurationSeconds(audio), 900.0);
}

// Strength is held to 0 to 1 and spread over 82 steps: 0.5 gives 45 + 41 = 86. A strength that is
// not a number counts as 0.
TEST(ExtractionVelocityTest, ScalesStrengthFrom45To127)
{
    const std::pair<double, int> cases[] = { { 0.0, 45 }, { 0.5, 86 }, { 1.0, 127 }, { 3.0, 127 }, { -1.0, 45 },
                                             { std::numeric_limits<double>::quiet_NaN(), 45 } };
    for (const auto& [strength, velocity] : cases)
        EXPECT_EQ(extractionVelocity(strength), velocity) << strength;
}

// Compares whole sentences, in which the mode's word is the only part that differs.
TEST(ExtractionMessagesTest, NameTheModeInLowerCase)
{
    EXPECT_EQ(noExtractableNotesMessage(TimelineAudioMidiExtractionMode::drums),
              "No extractable drums notes were detected in the selected audio clip.");
    EXPECT_EQ(noExtractableNotesMessage(TimelineAudioMidiExtractionMode::chords),
              "No extractable chords notes were detected in the selected audio clip.");
    EXPECT_EQ(noExtractableNotesMessage(TimelineAudioMidiExtractionMode::melody),
              "No extractable melody notes were detected in the selected audio clip.");
}

} // namespace
} // namespace nolk::runtime
