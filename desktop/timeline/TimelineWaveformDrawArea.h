#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop::detail
{

// An area a pixel or less across shows no waveform, so it is neither drawn nor rendered.
inline bool tooSmall(juce::Rectangle<float> r)
{
    return r.getWidth() <= 1.0f || r.getHeight() <= 1.0f;
}

} // namespace nolk::desktop::detail
