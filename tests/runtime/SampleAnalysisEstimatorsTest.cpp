/*
 * Checks the tempo, key and frame pitch estimators against synthetic signals whose right answer is
 * known in advance. Generators fill plain vectors with sines, clicks or noise. For tempo and key,
 * audioOf wraps such a vector with its rate, length and peak, and the estimator writes into an
 * AudioSampleAnalysis; estimateFramePitch instead takes a raw pointer and a count and returns its
 * result. Rejected input shows as tempo 0, key root -1 or a pitch that is not valid.
 */
#include "runtime/SampleAnalysisEstimators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace nolk::runtime
{
namespace
{

constexpr double analysisRate = 11025.0; // a 44.1 kHz file decimated four times

// Derives length and peak from the samples, so a caller that scales the samples afterwards has to
// scale the peak too. With a rate of 0 and samples present, the division gives infinity, so a
// minimum length alone would not turn such audio away.
SampleAnalysisAudio audioOf(std::vector<float> samples, double rate = analysisRate)
{
    SampleAnalysisAudio audio;
    audio.sampleRate = rate;
    audio.analyzedSeconds = static_cast<double>(samples.size()) / rate;
    audio.sourceSeconds = audio.analyzedSeconds;
    for (const auto value : samples)
        audio.peak = std::max(audio.peak, std::abs(value));
    // Moved last, because the size and the peak are read from the vector above.
    audio.samples = std::move(samples);
    return audio;
}

std::vector<float> sine(double frequency, double rate, std::size_t count, float amplitude = 1.0f)
{
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return out;
}

// A short decaying burst on every beat.
std::vector<float> clickLoop(double bpm, double seconds)
{
    std::vector<float> out(static_cast<std::size_t>(seconds * analysisRate), 0.0f);
    const auto beatFrames = 60.0 / bpm * analysisRate;
    for (double beat = 0.0; beat < static_cast<double>(out.size()); beat += beatFrames)
    {
        // Each start is rounded from the exact position: at 120 BPM a beat is 5512.5 samples,
        // giving starts at 0, 5513 and 11025. Adding up rounded steps would drift away from the
        // tempo.
        const auto start = static_cast<std::size_t>(std::llround(beat));
        // After 200 samples the burst has faded to about exp(-5), under 1 % of its start. The
        // alternating sign keeps its mean near zero.
        for (std::size_t i = 0; i < 200 && start + i < out.size(); ++i)
            out[start + i] = 0.9f * std::exp(-static_cast<float>(i) / 40.0f) * (i % 2 == 0 ? 1.0f : -1.0f);
    }
    return out;
}

std::vector<float> whiteNoise(std::size_t count)
{
    // The fixed seed repeats the same noise on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> out(count);
    for (auto& value : out)
        value = uniform(random);
    return out;
}

// Equal temperament around A4, note 69, at 440 Hz: note 60 gives 440 * 2^(-9/12), about 261.6 Hz.
double midiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// --- Tempo ----------------------------------------------------------------------------------

TEST(SampleTempoEstimatorTest, ClickLoopAt120FromA44kFileLandsOnTheNearestLagOfTheGrid)
{
    // A beat at 120 BPM lasts 500 ms, which falls between 21 steps (483.84 ms, 124.0 BPM) and 22
    // steps (506.88 ms, 118.4 BPM). Either neighbour is accepted, as a value rounded to one
    // decimal.
    domain::AudioSampleAnalysis analysis;
    estimateSampleTempo(audioOf(clickLoop(120.0, 6.0)), analysis);

    // 120 itself is not on the lag grid of 23.04 ms steps.
    EXPECT_TRUE(analysis.bpm == 118.4 || analysis.bpm == 124.0) << analysis.bpm;
    EXPECT_GE(analysis.bpmConfidence, 0.16f);
    EXPECT_LE(analysis.bpmConfidence, 1.0f);
}

TEST(SampleTempoEstimatorTest, NoTempoWithoutEnoughUsableAudio)
{
    struct Case
    {
        const char* name;
        SampleAnalysisAudio audio;
    };
    auto quiet = audioOf(clickLoop(120.0, 8.0));
    for (auto& value : quiet.samples)
        value *= 1.0e-5f;
    // audioOf measured the peak before the scaling, so it is scaled here as well: 0.9 becomes
    // 9e-6, below the 1e-4 named in the case.
    quiet.peak *= 1.0e-5f;

    const Case cases[] = {
        { "under one second", audioOf(clickLoop(120.0, 0.9)) },
        { "peak below 1e-4", quiet },
        { "silence", audioOf(std::vector<float>(44100, 0.0f)) },
        { "no rate", audioOf(clickLoop(120.0, 8.0), 0.0) },
        { "nothing", audioOf({}) },
    };
    for (const auto& c : cases)
    {
        domain::AudioSampleAnalysis analysis;
        estimateSampleTempo(c.audio, analysis);
        EXPECT_EQ(analysis.bpm, 0.0) << c.name;
        EXPECT_EQ(analysis.bpmConfidence, 0.0f) << c.name;
    }
}

// --- Key ------------------------------------------------------------------------------------

TEST(SampleKeyEstimatorTest, CMajorTriadArpeggioIsCMajor)
{
    std::vector<float> arpeggio;
    for (int round = 0; round < 12; ++round)
        for (const int note : { 60, 64, 67 })
        {
            const auto tone = sine(midiFrequency(note), analysisRate, 4096, 0.5f);
            arpeggio.insert(arpeggio.end(), tone.begin(), tone.end());
        }

    domain::AudioSampleAnalysis analysis;
    estimateSampleKey(audioOf(arpeggio), analysis);

    // Roots count semitones up from C, so note 60 gives 60 % 12 = 0.
    EXPECT_EQ(analysis.keyRoot, 0);
    EXPECT_EQ(analysis.keyMode, domain::AudioSampleKeyMode::major);
    EXPECT_GE(analysis.keyConfidence, 0.2f);
}

TEST(SampleKeyEstimatorTest, ShortSampleMayHaveAKeyButNoTempo)
{
    std::vector<float> arpeggio;
    for (const int note : { 57, 60, 64, 57, 60, 64 }) // A minor, 0.74 s
    {
        const auto tone = sine(midiFrequency(note), analysisRate, 2048, 0.5f);
        arpeggio.insert(arpeggio.end(), tone.begin(), tone.end());
    }
    domain::AudioSampleAnalysis analysis;
    const auto audio = audioOf(arpeggio);
    // Both estimators write into the same analysis, so this also shows that a key can be found
    // where the tempo stays 0.
    estimateSampleTempo(audio, analysis);
    estimateSampleKey(audio, analysis);

    EXPECT_EQ(analysis.bpm, 0.0);
    // The lowest note is 57, and 57 % 12 = 9 is A.
    EXPECT_EQ(analysis.keyRoot, 9);
    EXPECT_EQ(analysis.keyMode, domain::AudioSampleKeyMode::minor);
}

TEST(SampleKeyEstimatorTest, NoKeyForNoiseOrSilence)
{
    // Noise spreads its energy over all pitch classes and silence has none, so neither favours a
    // key. No key is -1, because 0 already means C.
    for (const auto& samples : { whiteNoise(44100), std::vector<float>(44100, 0.0f) })
    {
        domain::AudioSampleAnalysis analysis;
        estimateSampleKey(audioOf(samples), analysis);
        EXPECT_EQ(analysis.keyRoot, -1);
        EXPECT_EQ(analysis.keyConfidence, 0.0f);
    }
}

// --- Frame pitch ----------------------------------------------------------------------------

TEST(FramePitchEstimatorTest, SineAt440GivesA4WithFullConfidenceAndItsLevel)
{
    // A full-scale sine has an rms of sqrt(0.5), about 0.707, so with a peak of 1 the expected
    // level is sqrt(0.707), about 0.841.
    const auto tone = sine(440.0, analysisRate, 2048);
    const auto pitch = estimateFramePitch(tone.data(), 2048, analysisRate, 1.0f);

    ASSERT_TRUE(pitch.valid);
    EXPECT_NEAR(pitch.midiNote, 69.0, 0.1);
    EXPECT_NEAR(pitch.confidence, 1.0, 0.05);
    EXPECT_NEAR(pitch.level, std::sqrt(std::sqrt(0.5)), 0.01); // sqrt(rms / peak)
}

TEST(FramePitchEstimatorTest, InvalidInputs)
{
    const auto tone = sine(440.0, analysisRate, 2048);
    const auto noise = whiteNoise(2048);
    // Its rms is about 0.0007 while the case passes a peak of 1, so it is the ratio of the two
    // that is too small.
    const auto quiet = sine(440.0, analysisRate, 2048, 0.001f);
    // One period at 30 Hz is 367.5 samples, so the frame still holds more than five of them.
    const auto low = sine(30.0, analysisRate, 2048);
    struct Case
    {
        const char* name;
        const float* frame;
        double rate;
        float peak;
    };
    // Each case spoils one argument or the signal and keeps the rest usable, so the name printed
    // on failure points to the check concerned. The frames are pointers into the vectors above,
    // which have to stay alive and unchanged.
    const Case cases[] = {
        { "white noise", noise.data(), analysisRate, 1.0f },
        { "no frame", nullptr, analysisRate, 1.0f },
        { "no rate", tone.data(), 0.0, 1.0f },
        { "peak too small", tone.data(), analysisRate, 1.0e-5f },
        { "too quiet against the peak", quiet.data(), analysisRate, 1.0f },
        { "pitch below 55 Hz", low.data(), analysisRate, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(estimateFramePitch(c.frame, 2048, c.rate, c.peak).valid) << c.name;
}

TEST(FramePitchEstimatorTest, HonoursTheLengthItIsGiven)
{
    // Exactly 1000 samples on the heap: a read past them is caught by the address sanitizer.
    const auto tone = sine(440.0, analysisRate, 1000);
    auto shortFrame = std::make_unique<float[]>(1000);
    std::copy(tone.begin(), tone.end(), shortFrame.get());
    // The same tone is valid in a frame of 2048 samples, so here the count alone decides. It is
    // signed, so a negative one must be turned down as well.
    EXPECT_FALSE(estimateFramePitch(shortFrame.get(), 1000, analysisRate, 1.0f).valid);
    EXPECT_FALSE(estimateFramePitch(shortFrame.get(), -1, analysisRate, 1.0f).valid);

    // A longer buffer still looks at its first 2048 samples only.
    const auto longTone = sine(440.0, analysisRate, 8192);
    const auto full = estimateFramePitch(longTone.data(), 2048, analysisRate, 1.0f);
    const auto longer = estimateFramePitch(longTone.data(), 8192, analysisRate, 1.0f);
    ASSERT_TRUE(full.valid);
    // Exact equality is meant: the same samples have to go through the same arithmetic, however
    // long the buffer is.
    EXPECT_EQ(full.midiNote, longer.midiNote);
    EXPECT_EQ(full.level, longer.level);
}

} // namespace
} // namespace nolk::runtime
