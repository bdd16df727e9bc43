#pragma once

#include "runtime/SampleAnalysisAudio.h"
#include "tests/support/GeneratedAudioFiles.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace nolk::runtime::test
{

// Sounds for the note detectors, as functions of time in seconds.
using Sound = std::function<double(double seconds)>;

// A kick-like hit: 60 Hz starting at full level and dying away within about 0.2 s.
inline double kickBurst(double secondsIntoHit)
{
    if (secondsIntoHit < 0.0 || secondsIntoHit >= 0.25)
        return 0.0;
    return 0.8 * std::sin(2.0 * juce::MathConstants<double>::pi * 60.0 * secondsIntoHit)
           * std::exp(-secondsIntoHit / 0.05);
}

// The kick burst at each of the given times.
inline Sound kicksAt(std::vector<double> times)
{
    return [times = std::move(times)](double t)
    {
        double value = 0.0;
        for (const double start : times)
            value += kickBurst(t - start);
        return value;
    };
}

inline Sound sineTone(double frequencyHz, double amplitude)
{
    return [=](double t) { return amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequencyHz * t); };
}

// Equal sines at each frequency, summing to at most `amplitude`.
inline Sound chordTone(std::vector<double> frequencies, double amplitude)
{
    return [frequencies = std::move(frequencies), amplitude](double t)
    {
        double value = 0.0;
        for (const double f : frequencies)
            value += std::sin(2.0 * juce::MathConstants<double>::pi * f * t);
        return amplitude * value / static_cast<double>(frequencies.size());
    };
}

inline double midiFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Analysis audio as the reader would hand it over: `seconds` of the sound at `rate`.
inline SampleAnalysisAudio analysisAudioOf(const Sound& sound, double seconds, double rate = 11025.0)
{
    SampleAnalysisAudio audio;
    audio.sampleRate = rate;
    audio.analyzedSeconds = seconds;
    audio.sourceSeconds = seconds;
    const auto count = static_cast<std::size_t>(std::llround(seconds * rate));
    audio.samples.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto value = static_cast<float>(sound ? sound(static_cast<double>(i) / rate) : 0.0);
        audio.samples.push_back(value);
        audio.peak = std::max(audio.peak, std::abs(value));
    }
    return audio;
}

// The same sound as a generator for a WAV fixture (every channel alike).
inline nolk::test::SampleGenerator generatorOf(Sound sound, double rate)
{
    return [sound = std::move(sound), rate](int, std::int64_t frame)
    { return static_cast<float>(sound ? sound(static_cast<double>(frame) / rate) : 0.0); };
}

} // namespace nolk::runtime::test
