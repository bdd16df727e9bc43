#pragma once

// An audio clip's waveform while a bend is previewed: the part left of the split, stretched or
// squeezed to the split's new place and tinted, and the part right of it, each drawn from the
// source window it plays.
#include "desktop/timeline/TimelineWaveformTileRenderer.h"

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

struct TimelineWaveformBendPreview
{
    // The drawn range: start and length in ticks, source window in samples.
    std::int64_t startTick = 0;
    std::int64_t lengthTicks = 0;
    std::int64_t sourceStartSample = 0;
    std::int64_t sourceLengthSamples = 0;
    // Where the split now sits, how long the part after it lasts, and the source sample at it.
    std::int64_t splitTick = 0;
    std::int64_t rightLengthTicks = 0;
    std::int64_t splitSample = 0;
};

struct TimelineWaveformBendLook
{
    bool reversed = false;
    float gainDecibels = 0.0f;
    std::int64_t fadeInLength = 0;
    std::int64_t fadeOutLength = 0;
    juce::Colour colour;
    juce::Colour accent;
    std::int32_t stride = 1;
};

// True when it drew; nothing without a total length, or with an empty range or source window.
bool drawAudioClipBendWaveformPreview(juce::Graphics& g, juce::Rectangle<float> area,
                                      const TimelineWaveformBendPreview& bend,
                                      const std::vector<audio::WaveformPeak>& peaks, std::int64_t assetLengthSamples,
                                      const TimelineWaveformBendLook& look);

} // namespace nolk::desktop
