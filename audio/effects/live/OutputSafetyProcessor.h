#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace nolk::audio::live
{

// The live rack's last stage: a DC blocker of about 20 Hz and a soft limit above 0.98 that
// never lets a finite sample reach 1.105. A non-finite sample becomes 0 and clears its
// channel's filter, so one bad value cannot silence the channel for good. Channels 0 and 1.
class OutputSafetyProcessor
{
public:
    void prepare(double sampleRate) noexcept;
    void reset() noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept;

    // The limit curve on its own: up to 0.98 unchanged, approaching 1.105.
    static float softLimit(float value) noexcept;

private:
    double sampleRate { 44100.0 };
    std::array<float, 2> previousInput {};
    std::array<float, 2> previousOutput {};
};

} // namespace nolk::audio::live
