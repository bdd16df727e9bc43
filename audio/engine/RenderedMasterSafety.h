#pragma once

#include "audio/engine/OutputSafetyStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace nolk::audio
{

// Playback's output safety stage for a rendered master: the blocks of one render go through
// it in order, as a device's would, so that the file sounds like what was heard. It remembers
// how loud the mix came in, how loud it went out and how many samples it had to limit.
class RenderedMasterSafety
{
public:
    // Processes the first `frames` samples of every channel in place.
    void process(juce::AudioBuffer<float>& block, int frames) noexcept;

    float mixPeak() const noexcept { return peakIn; }
    float outputPeak() const noexcept { return peakOut; }
    std::int64_t limitedSamples() const noexcept { return stage.softClippedSamples(); }

private:
    OutputSafetyStage stage;
    float peakIn { 0.0f };
    float peakOut { 0.0f };
};

} // namespace nolk::audio
