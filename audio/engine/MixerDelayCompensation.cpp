#include "audio/engine/MixerDelayCompensation.h"

namespace nolk::audio
{

void MixerDelayCompensation::prepare(int, int) {}

void MixerDelayCompensation::reset() noexcept {}

bool MixerDelayCompensation::holdsTail(Line, int) const noexcept
{
    return false;
}

bool MixerDelayCompensation::process(Line, int, juce::AudioBuffer<float>&, int, int, bool) noexcept
{
    return false; // no delay: the audio passes unchanged and nothing is pending
}

} // namespace nolk::audio
