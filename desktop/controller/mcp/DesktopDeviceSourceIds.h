#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

namespace nolk::desktop::detail
{

// The source id of a device input as the tools name it: "device-mono:<first>" for one channel,
// "device:<first>" for a stereo pair.
inline juce::String deviceSourceId(int firstChannel, int channelCount)
{
    return (channelCount < 2 ? "device-mono:" : "device:") + juce::String(std::max(0, firstChannel));
}

} // namespace nolk::desktop::detail
