#include "audio/engine/RenderedMasterSafety.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

void RenderedMasterSafety::process(juce::AudioBuffer<float>& block, int frames) noexcept
{
    // Flushed as for a device block, so the blockers give the samples they give when playing.
    const juce::ScopedNoDenormals noDenormals;
    const int samples = std::min(frames, block.getNumSamples());
    for (int channel = 0; channel < block.getNumChannels() && samples > 0; ++channel)
    {
        const float* data = block.getReadPointer(channel);
        for (int index = 0; index < samples; ++index)
            if (std::isfinite(data[index]))
                peakIn = std::max(peakIn, std::abs(data[index]));
    }
    const auto out = stage.process(block, samples);
    peakOut = std::max({ peakOut, out.left, out.right });
}

} // namespace nolk::audio
